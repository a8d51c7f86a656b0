-- Inserts the plug-in on the track, sets its parameters as a user would (or the
-- gain at once), exports the session from the live instance, saves and closes.
local dir, name = os.getenv ("SESSION_DIR"), os.getenv ("SESSION_NAME")
assert (load_session (dir, name), "the session does not load")
local track = Session:route_by_name ("Guitar")
local plugin = ARDOUR.LuaAPI.new_plugin (Session, "Sorrelwick Amp", ARDOUR.PluginType.VST3, "")
assert (not plugin:isnil (), "Ardour does not find the plug-in")
assert (track:add_processor_by_index (plugin, 0, nil, true) == 0, "the plug-in is not inserted")
local insert = plugin:to_insert ():plugin (0)

local function set (label, value)
  for j = 0, insert:parameter_count () - 1 do
    if insert:parameter_is_control (j) and insert:parameter_is_input (j) and insert:parameter_label (j) == label then
      assert (ARDOUR.LuaAPI.set_processor_param (plugin, j, value), "cannot set " .. label)
      return
    end
  end
  error ("no parameter " .. label)
end

-- "Gain=0.8;Mix=0.35": normalised values by parameter name.
local function setAll (list)
  for label, value in string.gmatch (list or "", "([^=;]+)=([^;]+)") do
    set (label, tonumber (value))
  end
end

setAll (os.getenv ("AT_ONCE"))
ARDOUR.LuaAPI.usleep (4000000)
setAll (os.getenv ("LATER"))
ARDOUR.LuaAPI.usleep (2000000)

local export = Session:simple_export ()
export:set_folder (dir .. "/export")
export:set_name ("first")
local range = Session:locations ():session_range_location ()
assert (range ~= nil, "the session has no range")
export:set_range (range:start ():samples (), range:_end ():samples ())
assert (export:set_preset (os.getenv ("EXPORT_PRESET")), "no export preset")
assert (export:check_outputs (), "the master bus has no outputs")
assert (export:run_export (), "the export failed")

Session:save_state ("", false, false, false, false, false)

-- Nothing of the session may outlive it in Lua: the collector would free a route
-- or processor after close_session has torn the session down.
track, plugin, insert, export, range = nil, nil, nil, nil, nil
collectgarbage ()
collectgarbage ()
close_session ()

-- Makes a session at the given rate with one mono track and records a take from
-- the Dummy backend: the take gives the session its source, region and playlist,
-- whose samples the test then replaces with its phrase.
local dir, name, rate = os.getenv ("SESSION_DIR"), os.getenv ("SESSION_NAME"), tonumber (os.getenv ("SESSION_RATE"))
assert (create_session (dir, name, rate), "no session")
local tracks = Session:new_audio_track (1, 2, nil, 1, "Guitar", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
local track = tracks:front ()
track:rec_enable_control ():set_value (1, PBD.GroupControlDisposition.NoGroup)
Session:maybe_enable_record (false)
Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep (4500000)
Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep (500000)
assert (track:playlist ():region_list ():size () == 1, "no take recorded")
Session:save_state ("", false, false, false, false, false)

-- Nothing of the session may outlive it in Lua (see ardour_play.lua).
tracks, track = nil, nil
collectgarbage ()
collectgarbage ()
close_session ()

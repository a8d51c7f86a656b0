// The CLAP plug-in's editor in a host's X11 window, as a host opens it.
#include "ClapTestHost.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <dlfcn.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace tamsvik::test
{
namespace
{
constexpr const char* ourId = "com.velmora.sorrelwick-amp";

// Null comes back when the module cannot be opened, has no clap_entry or refuses to initialise;
// createPlugin turns that null into a test failure.
const clap_plugin_factory_t* openFactory()
{
    // The module is opened once; the other host tests keep it mapped too.
    static void* handle = dlopen (SORRELWICK_CLAP_FILE, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return nullptr;

    auto* entry = static_cast<const clap_plugin_entry_t*> (dlsym (handle, "clap_entry"));
    // The static initialiser runs on the first call alone, so the module's init is called once
    // however many tests create a plug-in. A refusal is remembered as well: later calls then
    // return null without trying again.
    static const bool initialised = entry != nullptr && entry->init (SORRELWICK_CLAP_FILE);
    return initialised ? static_cast<const clap_plugin_factory_t*> (entry->get_factory (SORRELWICK_CLAP_PLUGIN_FACTORY_ID))
                       : nullptr;
}

/** The rule hosts rely on for stored parameter ids: FNV-1a of the parameter's id text. */
clap_id parameterId (const char* text)
{
    // These are the standard 32-bit FNV-1a start value and prime. Each byte is xored in before the
    // multiplication, which wraps modulo 2^32, and the cast keeps bytes above 127 from being
    // sign-extended. The text "a" gives 0xe40c292c, and an empty text gives the start value
    // itself.
    uint32_t hash = 2166136261u;
    for (auto* p = text; *p != 0; ++p)
        hash = (hash ^ (uint8_t) *p) * 16777619u;
    return hash;
}

/** The host's own top-level window on the display, into which the plug-in embeds its editor. */
class HostWindow
{
public:
    HostWindow (Display* d, unsigned width, unsigned height) : display (d)
    {
        window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, width, height, 0, 0, 0);
        XStoreName (display, window, "CLAP test host");
        XMapWindow (display, window);
        // Xlib queues requests on the client side. The sync makes the server create and map the
        // window before its id is handed on as a parent.
        XSync (display, False);
    }

    // X destroys a window's children along with it, so an editor has to be closed before its host
    // window goes.
    ~HostWindow()
    {
        XDestroyWindow (display, window);
        XSync (display, False);
    }

    // Counts direct children only. A failed query gives -1, which cannot be mistaken for the 0
    // expected once an editor has closed.
    int childCount() const
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        XSync (display, False);

        if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
            return -1;

        // Xlib allocates the child list and the caller frees it; without children there is no
        // list.
        if (children != nullptr)
            XFree (children);

        return (int) count;
    }

    // Borrowed from the fixture, which closes the connection after this window is gone.
    Display* display;
    Window window = 0;
};

/** One plug-in instance with the host's GUI; skips without a display. */
class ClapGui : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A null name selects the display that the DISPLAY variable names. Skipping here keeps the
        // test body from running, but TearDown still runs, hence its null checks.
        display = XOpenDisplay (nullptr);
        if (display == nullptr)
            GTEST_SKIP() << "no X display";

        // The full editor: the build's own art set.
        const std::string art = std::string (SORRELWICK_FACTORY_ROOT) + "/Velmora/Amps/Sorrelwick Amp/Factory/Faces/SorrelwickAmp";
        ::setenv ("SORRELWICK_ART_DIR", art.c_str(), 1);
    }

    void TearDown() override
    {
        // The plug-in goes first, while the window its editor may still sit in exists. The window
        // goes before the connection, because its destructor still sends requests over it.
        if (plugin != nullptr)
            plugin->destroy (plugin);

        window.reset();

        if (display != nullptr)
            XCloseDisplay (display);

        ::unsetenv ("SORRELWICK_ART_DIR");
    }

    // Whatever the test wants host to offer must be set before this call, since the plug-in
    // receives host.record here and initialises against it.
    void createPlugin()
    {
        auto* factory = openFactory();
        ASSERT_NE (factory, nullptr);
        plugin = factory->create_plugin (factory, &host.record, ourId);
        ASSERT_NE (plugin, nullptr);
        ASSERT_TRUE (plugin->init (plugin));
        gui = static_cast<const clap_plugin_gui_t*> (plugin->get_extension (plugin, SORRELWICK_CLAP_EXT_GUI));
        ASSERT_NE (gui, nullptr);
    }

    /** Opens the editor in a host window of its size, shows it and lets it paint. */
    void openInHostWindow()
    {
        // The order matters: the editor must exist before it has a size, the size is needed to
        // make the host window, and that window must exist before it can become the parent. The
        // false asks for an embedded editor instead of a floating one.
        ASSERT_TRUE (gui->create (plugin, SORRELWICK_CLAP_WINDOW_API_X11, false));
        uint32_t width = 0, height = 0;
        ASSERT_TRUE (gui->get_size (plugin, &width, &height));
        EXPECT_GT (width, 0u);
        EXPECT_GT (height, 0u);

        window = std::make_unique<HostWindow> (display, width, height);
        clap_window_t parent {};
        parent.api = SORRELWICK_CLAP_WINDOW_API_X11;
        // The window handle is a union, and the api name set above tells the plug-in which member
        // to read.
        parent.x11 = window->window;
        ASSERT_TRUE (gui->set_parent (plugin, &parent));
        ASSERT_TRUE (gui->show (plugin));
        host.pump (plugin, 1500);
    }

    Display* display = nullptr;
    ClapTestHost host;
    // TearDown destroys the instance; the tests themselves close just the editor.
    const clap_plugin_t* plugin = nullptr;
    const clap_plugin_gui_t* gui = nullptr;
    std::unique_ptr<HostWindow> window;
};
} // namespace

TEST_F (ClapGui, OffersX11EmbeddingOnly)
{
    createPlugin();
    EXPECT_TRUE (gui->is_api_supported (plugin, "x11", false));
    EXPECT_FALSE (gui->is_api_supported (plugin, "x11", true));
    EXPECT_FALSE (gui->is_api_supported (plugin, "wayland", false));
    EXPECT_FALSE (gui->is_api_supported (plugin, nullptr, false));

    const char* api = nullptr;
    bool floating = true;
    ASSERT_TRUE (gui->get_preferred_api (plugin, &api, &floating));
    EXPECT_STREQ (api, "x11");
    EXPECT_FALSE (floating);

    EXPECT_FALSE (gui->create (plugin, "win32", false));
    uint32_t width = 0, height = 0;
    // The refused create above must not leave a half-made editor behind that could report a size.
    EXPECT_FALSE (gui->get_size (plugin, &width, &height)) << "no editor before create";

    clap_window_t wrongApi {};
    wrongApi.api = "cocoa";
    EXPECT_FALSE (gui->set_parent (plugin, &wrongApi));
}

TEST_F (ClapGui, OpensInTheHostsWindowResizesAndClosesAndOpensAgain)
{
    createPlugin();
    EXPECT_FALSE (host.watched.empty()) << "JUCE's descriptors are handed to the host";

    // The second round shows that one instance can open an editor again after the first was
    // destroyed.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round);
        openInHostWindow();
        EXPECT_EQ (window->childCount(), 1) << "the editor sits inside the host's window";

        if (gui->can_resize (plugin))
        {
            clap_gui_resize_hints_t hints {};
            ASSERT_TRUE (gui->get_resize_hints (plugin, &hints));
            EXPECT_TRUE (hints.preserve_aspect_ratio);
            EXPECT_EQ (hints.aspect_ratio_width, 1672u);
            EXPECT_EQ (hints.aspect_ratio_height, 941u);

            // A square request shows which side gives way: the width stays at 1200 and the height
            // becomes 1200 * 941 / 1672 = 675.36, so 675 and 676 both pass.
            uint32_t width = 1200, height = 1200;
            ASSERT_TRUE (gui->adjust_size (plugin, &width, &height));
            EXPECT_EQ (width, 1200u);
            EXPECT_NEAR ((double) height, 1200.0 * 941.0 / 1672.0, 1.0);

            // The size has already been fitted to the ratio, so the editor should take it
            // unchanged and report exactly the same pair.
            ASSERT_TRUE (gui->set_size (plugin, width, height));
            host.pump (plugin, 300);
            uint32_t nowWidth = 0, nowHeight = 0;
            ASSERT_TRUE (gui->get_size (plugin, &nowWidth, &nowHeight));
            EXPECT_EQ (nowWidth, width);
            EXPECT_EQ (nowHeight, height);
            EXPECT_TRUE (host.resizeRequests.empty()) << "the host's own resize is not asked back";
        }

        EXPECT_TRUE (gui->hide (plugin));
        gui->destroy (plugin);
        host.pump (plugin, 100);
        // The count has to be taken before the window is reset, because destroying the parent
        // would remove a leftover child too.
        EXPECT_EQ (window->childCount(), 0) << "the editor's window is gone";
        window.reset();
    }
}

TEST_F (ClapGui, WithoutTimerOrDescriptorSupportTheEditorOpensOnAThreadOfItsOwn)
{
    // Both switches are set before the plug-in is made, so that it already finds them off when it
    // initialises.
    host.offersTimers = false;
    host.offersFds = false;
    createPlugin();
    EXPECT_TRUE (host.watched.empty());

    openInHostWindow();
    EXPECT_EQ (window->childCount(), 1);
    gui->destroy (plugin);
}
TEST_F (ClapGui, AProgramChangeAndControllerTwentyThreeApplyOnceTheEditorTicks)
{
    createPlugin();
    auto* params = static_cast<const clap_plugin_params_t*> (plugin->get_extension (plugin, SORRELWICK_CLAP_EXT_PARAMS));
    ASSERT_NE (params, nullptr);
    const auto valueOf = [&] (const char* id)
    {
        double value = -1.0;
        EXPECT_TRUE (params->get_value (plugin, parameterId (id), &value));
        return value;
    };

    // The values in the range each parameter declares: the top of the gain, the fourth of the channels.
    const auto rangeOf = [&] (const char* id)
    {
        // Parameters are listed by index but known by hashed id, so the index has to be searched
        // for. An unlisted id fails the test and yields an empty range.
        for (uint32_t i = 0; i < params->count (plugin); ++i)
            if (clap_param_info_t info {}; params->get_info (plugin, i, &info) && info.id == parameterId (id))
                return std::make_pair (info.min_value, info.max_value);

        ADD_FAILURE() << id << " is not listed";
        return std::make_pair (0.0, 0.0);
    };
    const auto gainTop = rangeOf ("preamp_gain").second;
    const auto [firstChannel, lastChannel] = rangeOf ("zurer_channel");
    // Six evenly spaced channels have five steps between them, and the fourth lies three steps up:
    // a range of 0 to 5 gives 3.
    const auto fourthChannel = firstChannel + (lastChannel - firstChannel) * 3.0 / 5.0;

    const auto gainBefore = valueOf ("preamp_gain");
    // Both values must start away from where the events will take them, or the checks below could
    // pass without any change.
    ASSERT_LT (gainBefore, gainTop);
    ASSERT_EQ (valueOf ("zurer_channel"), 0.0);

    // One block carrying a program change and controller 23, as a host's audio thread plays it.
    constexpr uint32_t block = 512;
    ASSERT_TRUE (plugin->activate (plugin, 48000.0, 1, block));
    ASSERT_TRUE (plugin->start_processing (plugin));
    std::vector<float> left (block), right (block);
    // Input and output share these buffers, so the block is processed in place.
    float* channels[2] = { left.data(), right.data() };
    clap_audio_buffer_t input { channels, nullptr, 2, 0, 0 };
    clap_audio_buffer_t output { channels, nullptr, 2, 0, 0 };
    ClapEventList events;
    // Status 0xc0 is a program change, whose numbers start at 0, so 3 means the fourth program.
    // Status 0xb0 is a control change, here controller 23 at 127, the top of its 7-bit range.
    events.add (ClapEventList::midi (0, 0xc0, 3, 0));
    events.add (ClapEventList::midi (8, 0xb0, 23, 127));
    ClapOutputList outputs;

    clap_process_t process {};
    process.frames_count = block;
    process.audio_inputs = &input;
    process.audio_outputs = &output;
    process.audio_inputs_count = process.audio_outputs_count = 1;
    process.in_events = events.get();
    process.out_events = outputs.get();
    EXPECT_NE (plugin->process (plugin, &process), CLAP_PROCESS_ERROR);
    plugin->stop_processing (plugin);

    // No editor: the values wait in their slots.
    host.pump (plugin, 300);
    EXPECT_EQ (valueOf ("preamp_gain"), gainBefore);
    EXPECT_EQ (valueOf ("zurer_channel"), 0.0);

    openInHostWindow();

    // Leaves as soon as the gain is at its top and the channel has moved off 0. The limit of 200
    // rounds makes a change that does not arrive end in the expectations below instead of a hang.
    for (int i = 0; i < 200 && (valueOf ("preamp_gain") != gainTop || valueOf ("zurer_channel") == 0.0); ++i)
        host.pump (plugin, 50);

    EXPECT_EQ (valueOf ("preamp_gain"), gainTop) << "controller 23 at 127 sets the gain";
    EXPECT_NEAR (valueOf ("zurer_channel"), fourthChannel, 1.0e-6) << "program 3 selects the fourth channel";

    // The plug-in has stayed active since before the editor opened, so the editor is closed first
    // and the plug-in deactivated afterwards.
    gui->destroy (plugin);
    plugin->deactivate (plugin);
}
} // namespace tamsvik::test

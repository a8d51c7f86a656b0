// Hosts the built VST3 bundle: once through the plain VST3 module interface
// to read the identity it publishes, and once through JUCE's VST3 hosting as
// an audio host would use it.
#include "support/ExpectedParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/vsttypes.h>

#include <gtest/gtest.h>

#include <GL/glx.h>
#include <dlfcn.h>

#include <atomic>
#include <functional>
#include <iostream>
#include <map>
#include <thread>

namespace
{
using namespace tamsvik::test::expected;

juce::File bundle()
{
    return juce::File (SORRELWICK_VST3_BUNDLE);
}

juce::File moduleFile()
{
    return bundle().getChildFile ("Contents/x86_64-linux").getChildFile (bundle().getFileNameWithoutExtension() + ".so");
}

juce::String fromUtf16 (const Steinberg::char16* text)
{
    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)));
}

std::vector<juce::uint8> bytesOf (const Steinberg::TUID id)
{
    return { reinterpret_cast<const juce::uint8*> (id), reinterpret_cast<const juce::uint8*> (id) + 16 };
}

/** The module loaded with the platform's loader and entered as a host enters it. */
class LoadedModule
{
public:
    LoadedModule() : handle (dlopen (moduleFile().getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL))
    {
        if (handle == nullptr)
            return;

        entry = reinterpret_cast<bool (*) (void*)> (dlsym (handle, "ModuleEntry"));
        exit = reinterpret_cast<bool (*)()> (dlsym (handle, "ModuleExit"));
        getFactory = reinterpret_cast<Steinberg::IPluginFactory* (*)()> (dlsym (handle, "GetPluginFactory"));
        entered = entry != nullptr && entry (handle);
    }

    ~LoadedModule()
    {
        if (entered && exit != nullptr)
            exit();

        if (handle != nullptr)
            dlclose (handle);
    }

    void* handle;
    bool (*entry) (void*) = nullptr;
    bool (*exit)() = nullptr;
    Steinberg::IPluginFactory* (*getFactory)() = nullptr;
    bool entered = false;
};

template <typename Interface>
Interface* query (Steinberg::FUnknown* object, const Steinberg::TUID iid)
{
    void* result = nullptr;
    return object->queryInterface (iid, &result) == Steinberg::kResultOk ? static_cast<Interface*> (result) : nullptr;
}

TEST (Vst3Module, PublishesTheProductsIdentity)
{
    ASSERT_TRUE (moduleFile().existsAsFile()) << moduleFile().getFullPathName();

    LoadedModule module;
    ASSERT_NE (module.handle, nullptr) << dlerror();
    ASSERT_NE (module.getFactory, nullptr);
    ASSERT_NE (module.exit, nullptr);
    ASSERT_TRUE (module.entered);

    auto* factory = module.getFactory();
    ASSERT_NE (factory, nullptr);

    Steinberg::PFactoryInfo info;
    ASSERT_EQ (factory->getFactoryInfo (&info), Steinberg::kResultOk);
    EXPECT_STREQ (info.vendor, "Velmora");
    EXPECT_STREQ (info.url, "");
    EXPECT_STREQ (info.email, "");
    EXPECT_EQ (info.flags, Steinberg::PFactoryInfo::kUnicode);
    ASSERT_EQ (factory->countClasses(), 2);

    auto* factory2 = query<Steinberg::IPluginFactory2> (factory, Steinberg::IPluginFactory2_iid);
    auto* factory3 = query<Steinberg::IPluginFactory3> (factory, Steinberg::IPluginFactory3_iid);
    ASSERT_NE (factory2, nullptr);
    ASSERT_NE (factory3, nullptr);

    struct Class
    {
        const char* category;
        std::vector<juce::uint8> id;
    };

    // Hosts keep these ids in their projects.
    const Class classes[] = {
        { "Audio Module Class", { 0xAB, 0xCD, 0xEF, 0x01, 0x91, 0x82, 0xFA, 0xEB, 'V', 'l', 'm', 'r', 'S', 'r', 'w', 'k' } },
        { "Component Controller Class", { 0xAB, 0xCD, 0xEF, 0x01, 0x12, 0x34, 0xAB, 0xCD, 'V', 'l', 'm', 'r', 'S', 'r', 'w', 'k' } },
    };

    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE (classes[i].category);

        Steinberg::PClassInfo2 info2;
        ASSERT_EQ (factory2->getClassInfo2 (i, &info2), Steinberg::kResultOk);
        EXPECT_EQ (bytesOf (info2.cid), classes[i].id);
        EXPECT_EQ (info2.cardinality, 0x7fffffff);
        EXPECT_STREQ (info2.category, classes[i].category);
        EXPECT_STREQ (info2.name, "Sorrelwick Amp");
        EXPECT_EQ (info2.classFlags, 0u);
        EXPECT_STREQ (info2.subCategories, "Fx|Distortion");
        EXPECT_STREQ (info2.vendor, "Velmora");
        EXPECT_STREQ (info2.version, "1.0.0");
        EXPECT_STREQ (info2.sdkVersion, kVstVersionString);

        Steinberg::PClassInfoW infoW;
        ASSERT_EQ (factory3->getClassInfoUnicode (i, &infoW), Steinberg::kResultOk);
        EXPECT_EQ (bytesOf (infoW.cid), classes[i].id);
        EXPECT_EQ (infoW.cardinality, 0x7fffffff);
        EXPECT_EQ (fromUtf16 (infoW.name), "Sorrelwick Amp");
        EXPECT_EQ (fromUtf16 (infoW.vendor), "Velmora");
        EXPECT_EQ (fromUtf16 (infoW.version), "1.0.0");
        EXPECT_EQ (fromUtf16 (infoW.sdkVersion), kVstVersionString);
        EXPECT_STREQ (infoW.subCategories, "Fx|Distortion");
    }

    factory3->release();
    factory2->release();
    factory->release();
}

//==============================================================================
class Vst3Host : public ::testing::Test
{
protected:
    void SetUp() override
    {
        format.findAllTypesForFile (found, bundle().getFullPathName());
        ASSERT_EQ (found.size(), 1);
    }

    std::unique_ptr<juce::AudioPluginInstance> instantiate (double rate = 48000.0, int block = 512)
    {
        juce::String error;
        auto instance = format.createInstanceFromDescription (*found[0], rate, block, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
};

TEST_F (Vst3Host, ScanFindsOneStereoEffect)
{
    const auto& description = *found[0];
    EXPECT_EQ (description.name, "Sorrelwick Amp");
    EXPECT_EQ (description.manufacturerName, "Velmora");
    EXPECT_EQ (description.version, "1.0.0");
    EXPECT_EQ (description.category, "Fx|Distortion");
    EXPECT_EQ (description.pluginFormatName, "VST3");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (description.numInputChannels, 2);
    EXPECT_EQ (description.numOutputChannels, 2);
}

TEST_F (Vst3Host, ListsTheProductsParametersFirstInLayoutOrder)
{
    const auto instance = instantiate();
    ASSERT_NE (instance, nullptr);

    EXPECT_EQ (instance->getName(), "Sorrelwick Amp");
    EXPECT_TRUE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());

    const auto& parameters = instance->getParameters();
    const auto expected = expectedLayout();
    ASSERT_GE (parameters.size(), (int) expected.size() + 1);

    for (size_t i = 0; i < expected.size(); ++i)
    {
        auto* parameter = parameters[(int) i];
        SCOPED_TRACE (expected[i].id);
        EXPECT_EQ (parameter->getName (100), expected[i].name);
        EXPECT_NEAR (parameter->getDefaultValue(), normalisedDefault (expected[i]), 1.0e-6f);
        EXPECT_NEAR (parameter->getValue(), normalisedDefault (expected[i]), 1.0e-6f);
    }

    auto* bypass = parameters[(int) expected.size()];
    EXPECT_EQ (bypass->getName (100), "Bypass");
    EXPECT_EQ (bypass->getDefaultValue(), 0.0f);
    EXPECT_EQ (instance->getBypassParameter(), bypass);

    // What follows is the wrapper's own controller emulation for the MIDI input.
    for (int i = (int) expected.size() + 1; i < parameters.size(); ++i)
        EXPECT_TRUE (parameters[i]->getName (100).startsWith ("MIDI CC ")) << parameters[i]->getName (100);
}

struct PlayCase
{
    double rate;
    int block;
};

class Vst3HostPlays : public Vst3Host, public ::testing::WithParamInterface<PlayCase> {};

TEST_P (Vst3HostPlays, PreparesAndProcessesFiniteAudio)
{
    const auto [rate, block] = GetParam();
    const auto instance = instantiate (rate, block);
    ASSERT_NE (instance, nullptr);

    instance->setPlayConfigDetails (2, 2, rate, block);
    instance->prepareToPlay (rate, block);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    auto phase = 0.0;

    for (int run = 0; run < 8; ++run)
    {
        for (int i = 0; i < block; ++i, phase += juce::MathConstants<double>::twoPi * 110.0 / rate)
            for (int channel = 0; channel < 2; ++channel)
                buffer.setSample (channel, i, 0.5f * (float) std::sin (phase));

        midi.clear();
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 20, 100), 0);
        instance->processBlock (buffer, midi);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < block; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (channel, i))) << "sample " << i << " of run " << run;
    }

    instance->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Vst3Host, Vst3HostPlays, ::testing::Values (
    PlayCase { 44100.0, 1 }, PlayCase { 44100.0, 64 }, PlayCase { 44100.0, 4096 },
    PlayCase { 48000.0, 1 }, PlayCase { 48000.0, 64 }, PlayCase { 48000.0, 4096 },
    PlayCase { 96000.0, 1 }, PlayCase { 96000.0, 64 }, PlayCase { 96000.0, 4096 }));

/** The value of one parameter in the plug-in's own state inside a hosted
    instance's saved bytes (the host wraps the component state as base64). */
double savedValue (const juce::MemoryBlock& hostState, const char* id)
{
    const auto host = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    const auto* component = host != nullptr ? host->getChildByName ("IComponent") : nullptr;
    juce::MemoryBlock inner;

    if (component == nullptr || ! inner.fromBase64Encoding (component->getAllSubText()))
        return -1.0;

    const auto own = juce::AudioProcessor::getXmlFromBinary (inner.getData(), (int) inner.getSize());
    const auto* live = own != nullptr ? own->getChildByName ("Live") : nullptr;
    const auto* state = live != nullptr ? live->getFirstChildElement() : nullptr;
    const auto* parameter = state != nullptr ? state->getChildByAttribute ("id", id) : nullptr;
    return parameter != nullptr ? parameter->getDoubleAttribute ("value", -1.0) : -1.0;
}

/** With no run loop from the host, the plug-in's own message thread owns its
    state: it folds changes into the saved bytes on its timer and applies the
    loads posted to it. This waits, at most five seconds, for that thread. */
template <typename Condition>
bool eventually (Condition&& condition)
{
    for (int i = 0; i < 500; ++i, juce::Thread::sleep (10))
        if (condition())
            return true;

    return false;
}

TEST_F (Vst3Host, StateSavedByOneInstanceRestoresAnother)
{
    const auto expected = expectedLayout();
    const auto indexOf = [&] (const char* id)
    {
        for (size_t i = 0; i < expected.size(); ++i)
            if (juce::String (expected[i].id) == id)
                return (int) i;

        return -1;
    };

    const auto gain = indexOf ("preamp_gain");
    const auto channel = indexOf ("zurer_channel");

    juce::MemoryBlock state;
    {
        const auto source = instantiate();
        ASSERT_NE (source, nullptr);
        // A channel brings its own gain when the processor applies it: choose it first.
        source->getParameters()[channel]->setValueNotifyingHost (1.0f);
        ASSERT_TRUE (eventually ([&]
        {
            source->getStateInformation (state);
            return std::abs (savedValue (state, "zurer_channel") - 5.0) < 1.0e-6;
        }));
        source->getParameters()[gain]->setValueNotifyingHost (0.8f);

        // Gain 0 .. 10 at 0.8 of its travel; the last of the six channels.
        ASSERT_TRUE (eventually ([&]
        {
            source->getStateInformation (state);
            return std::abs (savedValue (state, "preamp_gain") - 8.0) < 1.0e-3
                && std::abs (savedValue (state, "zurer_channel") - 5.0) < 1.0e-6;
        }));
    }

    const auto target = instantiate();
    ASSERT_NE (target, nullptr);
    target->setStateInformation (state.getData(), (int) state.getSize());

    EXPECT_TRUE (eventually ([&]
    {
        return std::abs (target->getParameters()[gain]->getValue() - 0.8f) < 1.0e-3f
            && std::abs (target->getParameters()[channel]->getValue() - 1.0f) < 1.0e-6f;
    }));
    EXPECT_NEAR (target->getParameters()[gain]->getValue(), 0.8f, 1.0e-3f);
    EXPECT_NEAR (target->getParameters()[channel]->getValue(), 1.0f, 1.0e-6f);
}
} // namespace

namespace
{
std::vector<float> valuesOf (juce::AudioProcessor& instance)
{
    std::vector<float> values;

    for (auto* parameter : instance.getParameters())
        values.push_back (parameter->getValue());

    return values;
}

/** Waits, at most ten seconds, until the saved bytes stop changing for half a second:
    the plug-in folds changes into them at most three times a second. */
juce::MemoryBlock settledState (juce::AudioProcessor& instance)
{
    juce::MemoryBlock state, before;

    for (int i = 0; i < 20; ++i, juce::Thread::sleep (500))
    {
        instance.getStateInformation (state);

        if (state == before)
            break;

        before = state;
    }

    return state;
}

TEST_F (Vst3Host, ALoadOnAHostThreadSetsEveryParameterAtOnceBypassIncluded)
{
    const auto expected = expectedLayout();
    juce::MemoryBlock state;
    std::vector<float> saved;

    {
        const auto source = instantiate();
        ASSERT_NE (source, nullptr);
        auto& parameters = source->getParameters();

        // Every parameter to the end of its travel away from its default (a value every
        // kind of parameter holds exactly), but the channel and the device, which bring
        // values of their own when the processor applies them.
        for (size_t i = 0; i < expected.size(); ++i)
            if (juce::String (expected[i].id) != "zurer_channel" && juce::String (expected[i].id) != "preamp_device")
                parameters[(int) i]->setValueNotifyingHost (parameters[(int) i]->getDefaultValue() < 0.5f ? 1.0f : 0.0f);

        source->getBypassParameter()->setValueNotifyingHost (1.0f);
        state = settledState (*source);
        saved = valuesOf (*source);
    }

    // A fresh instance, not bypassed, loads the project on a thread of the host's and
    // reads its parameters as soon as the call returns, as hosts and validators do.
    const auto target = instantiate();
    ASSERT_NE (target, nullptr);
    ASSERT_EQ (target->getBypassParameter()->getValue(), 0.0f);
    std::vector<float> atOnce;
    std::atomic<bool> loaded { false };

    // JUCE's hosting takes the host's message-thread lock for the call: that thread keeps turning.
    std::thread host ([&]
    {
        target->setStateInformation (state.getData(), (int) state.getSize());
        atOnce = valuesOf (*target);
        loaded = true;
    });

    while (! loaded.load())
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

    host.join();

    ASSERT_EQ (atOnce.size(), saved.size());

    for (size_t i = 0; i < saved.size(); ++i)
        EXPECT_NEAR (atOnce[i], saved[i], 1.0e-6f) << target->getParameters()[(int) i]->getName (100);

    EXPECT_EQ (target->getBypassParameter()->getValue(), 1.0f);

    // Saved again, it stays bypassed.
    juce::MemoryBlock again;
    target->getStateInformation (again);
    const auto third = instantiate();
    ASSERT_NE (third, nullptr);
    third->setStateInformation (again.getData(), (int) again.getSize());
    EXPECT_EQ (third->getBypassParameter()->getValue(), 1.0f);
}
} // namespace

namespace
{
/** Where the plug-in finds the factory content a user installs for one account. */
struct FactoryContentInstalled
{
    FactoryContentInstalled() { setenv ("XDG_DATA_HOME", SORRELWICK_FACTORY_ROOT, 1); }
    ~FactoryContentInstalled() { unsetenv ("XDG_DATA_HOME"); }
};

void setParameter (juce::AudioProcessor& instance, const char* name, float normalised)
{
    for (auto* parameter : instance.getParameters())
        if (parameter->getName (100) == name)
            parameter->setValueNotifyingHost (normalised);
}

/** Plays silence, giving the plug-in's own message thread time to load its capture. */
void playSilence (juce::AudioProcessor& instance, int block, int blocks)
{
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;

    for (int i = 0; i < blocks; ++i)
    {
        buffer.clear();
        instance.processBlock (buffer, midi);
        juce::Thread::sleep (2);
    }
}

/** Where the processed impulse peaks: the delay the signal path shows. */
int impulsePeak (juce::AudioProcessor& instance, int block, int length)
{
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    int peakAt = -1;
    float peak = 0.0f;

    for (int start = 0; start < length; start += block)
    {
        buffer.clear();

        if (start == 0)
            buffer.setSample (0, 0, 0.25f), buffer.setSample (1, 0, 0.25f);

        instance.processBlock (buffer, midi);

        for (int i = 0; i < block; ++i)
            if (std::abs (buffer.getSample (0, i)) > peak)
                peak = std::abs (buffer.getSample (0, i)), peakAt = start + i;
    }

    return peakAt;
}

/** Turns the host's message loop for a while: the plug-in tells the host of a new
    latency there, as the format has it. */
void letTheHostHear()
{
    for (int i = 0; i < 50; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
}

// With a factory capture playing, the latency the host is given for a preparation
// is where the processed impulse lands, at every rate: the delay of the path beyond
// it (the capture's own response) is the same stretch of time at each rate.
TEST_F (Vst3Host, TheLatencyOfAPreparationIsWhereTheImpulseLands)
{
    const FactoryContentInstalled installed;
    const auto instance = instantiate (44100.0, 512);
    ASSERT_NE (instance, nullptr);

    // The capture's own delay alone: no cabinet, room or gate around it.
    for (const auto* name : { "Cabinet", "Reverb", "Gate", "Delay" })
        setParameter (*instance, name, 0.0f);

    instance->setPlayConfigDetails (2, 2, 48000.0, 512);
    instance->prepareToPlay (48000.0, 512);
    playSilence (*instance, 512, 400);
    std::map<double, double> beyond;

    for (const auto rate : { 44100.0, 96000.0, 48000.0, 44100.0 })
    {
        SCOPED_TRACE (rate);
        instance->releaseResources();
        instance->setPlayConfigDetails (2, 2, rate, 512);
        instance->prepareToPlay (rate, 512);
        letTheHostHear();
        const auto reported = instance->getLatencySamples();

        playSilence (*instance, 512, 200);
        letTheHostHear();
        EXPECT_EQ (instance->getLatencySamples(), reported) << "the latency changed after the preparation";
        beyond[rate] = (impulsePeak (*instance, 512, 8192) - reported) / rate;
    }

    for (const auto& [rate, seconds] : beyond)
    {
        EXPECT_GE (seconds, 0.0) << rate;
        EXPECT_NEAR (seconds, beyond[48000.0], 1.0e-4) << rate;
    }
}
} // namespace

//==============================================================================
/** The plug-in's editor as a host opens it in a window of its own; skips without a display. */
class Vst3Editor : public Vst3Host
{
protected:
    void SetUp() override
    {
        if (std::getenv ("DISPLAY") == nullptr || juce::Desktop::getInstance().getDisplays().displays.isEmpty())
            GTEST_SKIP() << "no X display";

        Vst3Host::SetUp();
        const auto art = juce::File (SORRELWICK_FACTORY_ROOT).getChildFile ("Velmora/Amps/Sorrelwick Amp/Factory/Faces/SorrelwickAmp");
        ASSERT_TRUE (art.getChildFile ("dashboard.webp").existsAsFile());
        ::setenv ("SORRELWICK_ART_DIR", art.getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override { ::unsetenv ("SORRELWICK_ART_DIR"); }

    static void letItRun (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    /** The host's window: the plug-in's view inside a document window. */
    struct HostWindow : juce::DocumentWindow
    {
        explicit HostWindow (juce::AudioProcessorEditor* editor)
            : juce::DocumentWindow ("VST3 test host", juce::Colours::black, 0)
        {
            setUsingNativeTitleBar (true);
            setContentNonOwned (editor, true);
            setVisible (true);
        }
    };
};

TEST_F (Vst3Editor, OpensResizesClosesAndOpensAgain)
{
    auto instance = instantiate();
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (instance->hasEditor());

    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round);
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_GT (editor->getWidth(), 0);
        EXPECT_GT (editor->getHeight(), 0);

        {
            HostWindow window (editor.get());
            letItRun (1500);
            EXPECT_TRUE (editor->isShowing());

            if (editor->isResizable())
            {
                const auto before = editor->getBounds();
                editor->setSize (before.getWidth() * 3 / 4, before.getHeight() * 3 / 4);
                letItRun (500);
                EXPECT_LT (editor->getWidth(), before.getWidth());
                editor->setSize (before.getWidth(), before.getHeight());
                letItRun (300);
            }

            window.clearContentComponent();
        }

        instance->editorBeingDeleted (editor.get());
        editor.reset();
        letItRun (200);
    }
}

// The frames a plug-in's GL context shows, counted from the host's side: this
// executable exports its own glXSwapBuffers (the build hides symbols unless
// told so), and the executable comes first in the lookup of a module loaded
// later, so the plug-in's swaps land here before they reach the driver.
namespace
{
std::atomic<int> swappedFrames { 0 };
}

extern "C" __attribute__ ((visibility ("default"))) void glXSwapBuffers (Display* display, GLXDrawable drawable)
{
    using Swap = void (*) (Display*, GLXDrawable);
    static const auto driverSwap = []
    {
        // The driver's libGL is already loaded by the module that swaps.
        auto* gl = dlopen ("libGL.so.1", RTLD_LAZY | RTLD_NOLOAD);
        return gl != nullptr ? reinterpret_cast<Swap> (dlsym (gl, "glXSwapBuffers")) : nullptr;
    }();

    swappedFrames.fetch_add (1);

    if (driverSwap != nullptr)
        driverSwap (display, drawable);
}

TEST_F (Vst3Editor, TheWindscreenShowsThreeHundredFramesAndTheFramesStopWhenItCloses)
{
    auto instance = instantiate();
    ASSERT_NE (instance, nullptr);
    instance->setPlayConfigDetails (2, 2, 48000.0, 512);
    instance->prepareToPlay (48000.0, 512);
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);

    {
        HostWindow window (editor.get());
        const auto first = swappedFrames.load();
        const auto started = juce::Time::getMillisecondCounterHiRes();

        // The software GL of a busy machine is slow: a generous limit.
        const auto reached = [&] { return swappedFrames.load() - first >= 300; };
        const auto deadline = juce::Time::getMillisecondCounter() + 300000;

        // Someone plays, loud and soft in turn: an idle face draws no frames, a played one does.
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        for (int block = 0; ! reached() && juce::Time::getMillisecondCounter() < deadline; ++block)
        {
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (channel, i, ((block / 10) % 2 == 0 ? 0.5f : 0.01f) * std::sin ((float) i * 0.1f));
            instance->processBlock (buffer, midi);
            letItRun (20);
        }

        const auto seconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
        ASSERT_TRUE (reached()) << swappedFrames.load() - first << " frames in " << seconds << " s";
        EXPECT_TRUE (editor->isShowing());
        std::cout << "[ measure ] 300 frames of the plug-in's editor at " << editor->getWidth() << " x "
                  << editor->getHeight() << " in " << seconds << " s (" << 300.0 / seconds << " frames a second)\n";

        window.clearContentComponent();
    }

    instance->editorBeingDeleted (editor.get());
    editor.reset();

    // The editor's GL thread is gone with it: no frame comes after the close.
    const auto afterClose = swappedFrames.load();
    letItRun (500);
    EXPECT_EQ (swappedFrames.load(), afterClose);
}

// MIDI remote control: the values wait in the processor until an editor ticks.
namespace
{
int indexOfExpected (const char* id)
{
    const auto layout = expectedLayout();

    for (size_t i = 0; i < layout.size(); ++i)
        if (juce::String (layout[i].id) == id)
            return (int) i;

    return -1;
}

/** Runs the host's message loop until the condition holds or a time has passed. */
bool runHostUntil (const std::function<bool()>& condition, int milliseconds = 20000)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    return true;
}
} // namespace

TEST_F (Vst3Editor, AProgramChangeAndControllerTwentyThreeApplyOnceAnEditorTicks)
{
    const auto instance = instantiate();
    ASSERT_NE (instance, nullptr);
    instance->setPlayConfigDetails (2, 2, 48000.0, 512);
    instance->prepareToPlay (48000.0, 512);

    auto* channel = instance->getParameters()[indexOfExpected ("zurer_channel")];
    auto* gain = instance->getParameters()[indexOfExpected ("preamp_gain")];
    const auto gainBefore = gain->getValue();
    ASSERT_LT (gainBefore, 1.0f);

    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::programChange (1, 3), 0);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 23, 127), 8);
    instance->processBlock (buffer, midi);

    // No editor: the values wait in their slots.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    EXPECT_EQ (gain->getValue(), gainBefore);
    EXPECT_EQ (channel->getValue(), 0.0f);

    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    HostWindow window (editor.get());

    EXPECT_TRUE (runHostUntil ([&] { return gain->getValue() == 1.0f; })) << "controller 23 at 127 sets the gain";
    EXPECT_TRUE (runHostUntil ([&] { return std::abs (channel->getValue() - 3.0f / 5.0f) < 1.0e-4f; }))
        << "program 3 selects the fourth channel";

    window.clearContentComponent();
    instance->editorBeingDeleted (editor.get());
    editor = nullptr;
    instance->releaseResources();
}

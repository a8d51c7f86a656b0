// Preloaded into Ardour's reopened export by the host test (LD_PRELOAD): says on
// standard error when the session's latency update runs after the export's
// channels have been set up, the one host fault that shifts a reopened export in
// time (see ardour_reopen.sh). Each watched call goes on to Ardour's own function.
// Ardour calls these through its procedure linkage table, so the preloaded
// definitions are the ones it reaches.
#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <pthread.h>

namespace
{
std::atomic<bool> exportChannelsReady { false };
const pthread_t mainThread = pthread_self();

template <typename Function>
Function ardours (const char* mangledName)
{
    auto* function = reinterpret_cast<Function> (dlsym (RTLD_NEXT, mangledName));

    if (function == nullptr)
        std::fprintf (stderr, "ardour-latency-watch: Ardour has no %s\n", mangledName);

    return function;
}

const char* threadName()
{
    return pthread_equal (pthread_self(), mainThread) ? "the main thread" : "another thread";
}
} // namespace

#define ARDOUR_NAME(mangled) __asm__ (mangled)

// void ARDOUR::PortExportChannel::prepare_export (samplecnt_t, sampleoffset_t)
extern "C" long watchPrepareExport (void*, long, long) ARDOUR_NAME ("_ZN6ARDOUR17PortExportChannel14prepare_exportEll");
extern "C" long watchPrepareExport (void* channel, long maxSamples, long commonPlaybackLatency)
{
    static const auto next = ardours<long (*) (void*, long, long)> ("_ZN6ARDOUR17PortExportChannel14prepare_exportEll");
    std::fprintf (stderr, "ardour-latency-watch: export channel set up for a playback latency of %ld samples\n",
                  commonPlaybackLatency);
    exportChannelsReady = true;
    return next != nullptr ? next (channel, maxSamples, commonPlaybackLatency) : 0;
}

// void ARDOUR::Session::update_latency_compensation (bool force, bool called_from_backend)
extern "C" long watchLatencyUpdate (void*, bool, bool) ARDOUR_NAME ("_ZN6ARDOUR7Session27update_latency_compensationEbb");
extern "C" long watchLatencyUpdate (void* session, bool force, bool calledFromBackend)
{
    static const auto next = ardours<long (*) (void*, bool, bool)> ("_ZN6ARDOUR7Session27update_latency_compensationEbb");

    if (exportChannelsReady)
        std::fprintf (stderr, "ardour-latency-watch: the session's latency update ran on %s after the export channels "
                              "were set up\n", threadName());

    return next != nullptr ? next (session, force, calledFromBackend) : 0;
}

// int ARDOUR::Session::start_audio_export (samplepos_t, bool realtime, bool region_export)
extern "C" long watchStartExport (void*, long, bool, bool) ARDOUR_NAME ("_ZN6ARDOUR7Session18start_audio_exportElbb");
extern "C" long watchStartExport (void* session, long position, bool realtime, bool regionExport)
{
    static const auto next = ardours<long (*) (void*, long, bool, bool)> ("_ZN6ARDOUR7Session18start_audio_exportElbb");
    std::fprintf (stderr, "ardour-latency-watch: export starts\n");
    return next != nullptr ? next (session, position, realtime, regionExport) : -1;
}

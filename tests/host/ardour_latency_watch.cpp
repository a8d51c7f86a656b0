// Preloaded into Ardour's reopened export by the host test (LD_PRELOAD): writes on
// standard error the two latency figures of Ardour's own that must agree for an
// export to line up with the session, so that the test can tell the one host
// fault that moves a reopened export in time (see ardour_reopen.sh):
//   "export channel latency L": the playback latency the export channels' delay
//     lines make up for (PortExportChannel::prepare_export);
//   "plug-in position P": where Ardour runs the plug-in while the transport stands
//     before the export rolls, the session's position plus the playback latency
//     the route aligns to (VST3Plugin::connect_and_run at speed 0).
// With both equal the export is in time; otherwise it comes out L - P samples late.
// Every watched call goes on to Ardour's own function, which Ardour reaches
// through its dynamic symbols, so the preloaded definitions take their place.
#include <dlfcn.h>

#include <atomic>
#include <cstdio>

namespace
{
std::atomic<bool> exportChannelsReady { false }, exportRolled { false };
std::atomic<long> lastPosition { -1 };

template <typename Function>
Function ardours (const char* mangledName)
{
    auto* function = reinterpret_cast<Function> (dlsym (RTLD_NEXT, mangledName));

    if (function == nullptr)
        std::fprintf (stderr, "ardour-latency-watch: Ardour has no %s\n", mangledName);

    return function;
}
} // namespace

#define ARDOUR_NAME(mangled) __asm__ (mangled)

// void ARDOUR::PortExportChannel::prepare_export (samplecnt_t, sampleoffset_t)
extern "C" long watchPrepareExport (void*, long, long) ARDOUR_NAME ("_ZN6ARDOUR17PortExportChannel14prepare_exportEll");
extern "C" long watchPrepareExport (void* channel, long maxSamples, long commonPlaybackLatency)
{
    static const auto next = ardours<long (*) (void*, long, long)> ("_ZN6ARDOUR17PortExportChannel14prepare_exportEll");
    std::fprintf (stderr, "ardour-latency-watch: export channel latency %ld\n", commonPlaybackLatency);
    exportChannelsReady = true;
    return next != nullptr ? next (channel, maxSamples, commonPlaybackLatency) : 0;
}

// int ARDOUR::VST3Plugin::connect_and_run (BufferSet&, samplepos_t start, samplepos_t end, double speed,
//                                          ChanMapping const&, ChanMapping const&, pframes_t, samplecnt_t)
extern "C" long watchPluginRun (void*, void*, long, long, double, const void*, const void*, unsigned, long)
    ARDOUR_NAME ("_ZN6ARDOUR10VST3Plugin15connect_and_runERNS_9BufferSetElldRKNS_11ChanMappingES5_jl");
extern "C" long watchPluginRun (void* plugin, void* buffers, long start, long end, double speed,
                                const void* inputs, const void* outputs, unsigned samples, long offset)
{
    static const auto next = ardours<long (*) (void*, void*, long, long, double, const void*, const void*, unsigned, long)> (
        "_ZN6ARDOUR10VST3Plugin15connect_and_runERNS_9BufferSetElldRKNS_11ChanMappingES5_jl");

    // The last standing cycle before the export rolls is the one its alignment starts from.
    if (exportChannelsReady && ! exportRolled)
    {
        if (speed == 0.0)
            lastPosition = start;
        else if (! exportRolled.exchange (true))
            std::fprintf (stderr, "ardour-latency-watch: plug-in position %ld\n", lastPosition.load());
    }

    return next != nullptr ? next (plugin, buffers, start, end, speed, inputs, outputs, samples, offset) : 0;
}

/*
 * Plays the host's half of the CLAP interface so that a test can drive a plug-in through its C
 * function tables. A test hands over the host record, queues input events, passes that queue and
 * an output list to a process or flush call, then reads back the counters and collected values.
 * The callbacks are plain C function pointers, so those that need their C++ object find it through
 * the host_data or ctx pointer set in the constructor. That pointer is the object's own address,
 * so these objects must stay where they were built while a plug-in uses them.
 */
#pragma once

#include "plugin/clap/ClapAbi.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace tamsvik::test
{
/** A small CLAP host side: the host record with the extensions a plug-in
    asks for (counting its calls), event lists and byte streams. */
struct ClapTestHost
{
    ClapTestHost()
    {
        record.clap_version = SORRELWICK_CLAP_VERSION;
        record.host_data = this;
        record.name = "test host";
        record.vendor = "";
        record.url = "";
        record.version = "1";
        record.get_extension = [] (const clap_host_t* h, const char* id) -> const void*
        {
            auto& self = of (h);
            // strcmp on a null pointer is undefined, so this test has to come before the
            // comparisons.
            if (id == nullptr) return nullptr;
            if (std::strcmp (id, SORRELWICK_CLAP_EXT_LATENCY) == 0) return &self.latency;
            if (std::strcmp (id, SORRELWICK_CLAP_EXT_PARAMS) == 0) return &self.params;
            // The flag is read at the time of the query: a test that wants a host without timers
            // must clear it before the plug-in asks.
            if (std::strcmp (id, SORRELWICK_CLAP_EXT_TIMER_SUPPORT) == 0) return self.offersTimers ? &self.timers : nullptr;
            if (std::strcmp (id, SORRELWICK_CLAP_EXT_POSIX_FD_SUPPORT) == 0) return self.offersFds ? &self.fds : nullptr;
            if (std::strcmp (id, SORRELWICK_CLAP_EXT_GUI) == 0) return &self.gui;
            return nullptr;
        };
        record.request_restart = [] (const clap_host_t* h) { ++of (h).restarts; };
        record.request_process = [] (const clap_host_t*) {};
        record.request_callback = [] (const clap_host_t* h) { ++of (h).callbacks; };

        latency.changed = [] (const clap_host_t* h) { ++of (h).latencyChanges; };
        params.rescan = [] (const clap_host_t* h, uint32_t) { ++of (h).rescans; };
        params.clear = [] (const clap_host_t*, clap_id, uint32_t) {};
        params.request_flush = [] (const clap_host_t* h) { ++of (h).flushRequests; };
        // Each registration gets the same id, the one pump() hands to on_timer, and the requested
        // period is ignored.
        timers.register_timer = [] (const clap_host_t* h, uint32_t, clap_id* id)
        {
            *id = 7;
            ++of (h).timersRegistered;
            return true;
        };
        timers.unregister_timer = [] (const clap_host_t* h, clap_id) { --of (h).timersRegistered; return true; };

        fds.register_fd = [] (const clap_host_t* h, int fd, clap_posix_fd_flags_t flags)
        {
            // emplace leaves an existing entry alone, so registering a descriptor twice returns
            // false and keeps the first flags; changing them goes through modify_fd.
            return of (h).watched.emplace (fd, flags).second;
        };
        fds.modify_fd = [] (const clap_host_t* h, int fd, clap_posix_fd_flags_t flags)
        {
            auto& list = of (h).watched;
            auto found = list.find (fd);
            if (found == list.end()) return false;
            found->second = flags;
            return true;
        };
        // erase returns how many entries went, so an unknown descriptor gives false.
        fds.unregister_fd = [] (const clap_host_t* h, int fd) { return of (h).watched.erase (fd) == 1; };

        gui.resize_hints_changed = [] (const clap_host_t*) {};
        gui.request_resize = [] (const clap_host_t* h, uint32_t width, uint32_t height)
        {
            // The request is accepted and noted, but nothing is resized; a test that wants the new
            // size applied has to do so itself.
            of (h).resizeRequests.emplace_back (width, height);
            return true;
        };
        gui.request_show = [] (const clap_host_t*) { return true; };
        gui.request_hide = [] (const clap_host_t*) { return true; };
        gui.closed = [] (const clap_host_t* h, bool) { ++of (h).closedCalls; };
    }

    /** Runs the plug-in's main-thread work as a host's event loop does: the
        descriptors it watches when ready, and the timer, for about `ms`. */
    void pump (const clap_plugin_t* plugin, int ms)
    {
        auto* fdSupport = static_cast<const clap_plugin_posix_fd_support_t*> (plugin->get_extension (plugin, SORRELWICK_CLAP_EXT_POSIX_FD_SUPPORT));
        auto* timerSupport = static_cast<const clap_plugin_timer_support_t*> (plugin->get_extension (plugin, SORRELWICK_CLAP_EXT_TIMER_SUPPORT));
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (ms);

        while (std::chrono::steady_clock::now() < end)
        {
            // Rebuilt each round because on_fd and on_timer may register or unregister
            // descriptors. Walking this copy also keeps the loop below valid when `watched`
            // changes under it.
            std::vector<pollfd> polled;
            for (const auto& [fd, flags] : watched)
                polled.push_back ({ fd, (short) ((flags & CLAP_POSIX_FD_READ) != 0 ? POLLIN : 0), 0 });

            // The 10 ms limit lets the timer run and the end time be checked while the descriptors
            // are quiet. poll reports POLLERR and POLLHUP even when they were not asked for, and
            // both are passed on as a read.
            if (! polled.empty() && ::poll (polled.data(), polled.size(), 10) > 0)
                for (const auto& p : polled)
                    if ((p.revents & (POLLIN | POLLERR | POLLHUP)) != 0 && fdSupport != nullptr)
                        fdSupport->on_fd (plugin, p.fd, CLAP_POSIX_FD_READ);

            // With nothing to watch, an empty poll serves as a 10 ms sleep; without it the loop
            // would spin and flood the timer.
            if (polled.empty())
                ::poll (nullptr, 0, 10);

            // Called once a round, so about every 10 ms when idle and sooner when descriptors are
            // busy, however many timers are registered.
            if (offersTimers && timersRegistered > 0 && timerSupport != nullptr)
                timerSupport->on_timer (plugin, 7);
        }
    }

    static ClapTestHost& of (const clap_host_t* h) { return *static_cast<ClapTestHost*> (h->host_data); }

    clap_host_t record {};
    clap_host_latency_t latency {};
    clap_host_params_t params {};
    clap_host_timer_support_t timers {};
    clap_host_posix_fd_support_t fds {};
    clap_host_gui_t gui {};
    bool offersTimers = true, offersFds = true;
    std::map<int, clap_posix_fd_flags_t> watched;
    std::vector<std::pair<uint32_t, uint32_t>> resizeRequests;
    int closedCalls = 0;
    // timersRegistered is a balance that unregistering lowers again, so 0 after closing means each
    // timer was given back; the other counters just grow.
    int restarts = 0, callbacks = 0, latencyChanges = 0, rescans = 0, flushRequests = 0, timersRegistered = 0;
};

/** Events the host sends, kept in one block of bytes; reserve before the audio thread reads. */
class ClapEventList
{
public:
    ClapEventList()
    {
        // Room for 65536 bytes and 1024 events. Beyond that add() still works but reallocates,
        // which invalidates header pointers already handed out by list.get.
        storage.reserve (1 << 16);
        offsets.reserve (1024);
        list.ctx = this;
        list.size = [] (const clap_input_events_t* l) { return (uint32_t) static_cast<ClapEventList*> (l->ctx)->offsets.size(); };
        list.get = [] (const clap_input_events_t* l, uint32_t i) -> const clap_event_header_t*
        {
            auto* self = static_cast<ClapEventList*> (l->ctx);
            return i < self->offsets.size() ? reinterpret_cast<const clap_event_header_t*> (self->storage.data() + self->offsets[i]) : nullptr;
        };
    }

    template <typename Event>
    void add (const Event& event)
    {
        // Rounds up to a multiple of 8, since events are read in place and hold doubles: a size of
        // 45 gives (45 + 7) / 8 * 8 = 48, and 48 stays 48.
        const auto at = (storage.size() + 7) / 8 * 8;
        storage.resize (at + sizeof (Event));
        // Event must be trivially copyable and start with its clap_event_header_t, because
        // list.get casts these bytes back to a header. Events keep the order they were added in,
        // so add them by rising time.
        std::memcpy (storage.data() + at, &event, sizeof (Event));
        offsets.push_back (at);
    }

    void clear() { storage.clear(); offsets.clear(); }

    const clap_input_events_t* get() const { return &list; }

    static clap_event_param_value_t paramValue (uint32_t time, clap_id id, double value)
    {
        clap_event_param_value_t e {};
        e.header = { sizeof (e), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
        e.param_id = id;
        // In CLAP -1 is the wildcard for note, port, channel and key: the value addresses the
        // parameter as a whole and not one voice.
        e.note_id = -1;
        e.port_index = e.channel = e.key = -1;
        e.value = value;
        return e;
    }

    static clap_event_midi_t midi (uint32_t time, uint8_t status, uint8_t data1, uint8_t data2)
    {
        clap_event_midi_t e {};
        e.header = { sizeof (e), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0 };
        e.data[0] = status;
        e.data[1] = data1;
        e.data[2] = data2;
        return e;
    }

    // Key and channel are passed on unchecked, so a test can send a key above 127 or the wildcard
    // channel -1.
    static clap_event_note_t note (uint32_t time, bool on, int16_t key, double velocity, int16_t channel = 0)
    {
        clap_event_note_t e {};
        e.header = { sizeof (e), time, CLAP_CORE_EVENT_SPACE_ID, (uint16_t) (on ? CLAP_EVENT_NOTE_ON : CLAP_EVENT_NOTE_OFF), 0 };
        e.note_id = -1;
        e.port_index = 0;
        e.channel = channel;
        e.key = key;
        e.velocity = velocity;
        return e;
    }

private:
    std::vector<unsigned char> storage;
    std::vector<size_t> offsets;
    clap_input_events_t list {};
};

/** Collects what the plug-in sends back; preallocated. */
class ClapOutputList
{
public:
    ClapOutputList()
    {
        values.reserve (4096);
        list.ctx = this;
        list.try_push = [] (const clap_output_events_t* l, const clap_event_header_t* e)
        {
            auto* self = static_cast<ClapOutputList*> (l->ctx);
            // Stopping at the capacity keeps push_back from allocating on the audio thread. A
            // value beyond it is dropped, yet the plug-in still gets true.
            if (e->type == CLAP_EVENT_PARAM_VALUE && self->values.size() < self->values.capacity())
                self->values.push_back (*reinterpret_cast<const clap_event_param_value_t*> (e));
            return true;
        };
    }

    const clap_output_events_t* get() const { return &list; }
    std::vector<clap_event_param_value_t> values;

private:
    clap_output_events_t list {};
};

/** A state stream over a byte vector that moves at most `step` bytes a call. */
struct ClapByteStream
{
    // A small step forces the plug-in to loop over partial transfers: with a step of 4, a write of
    // 10 bytes takes 4, then 4, then 2.
    explicit ClapByteStream (size_t stepSize = 1 << 20) : step (stepSize)
    {
        out.ctx = in.ctx = this;
        out.write = [] (const clap_ostream_t* s, const void* buffer, uint64_t size) -> int64_t
        {
            auto* self = static_cast<ClapByteStream*> (s->ctx);
            if (self->failWrites) return -1;
            const auto n = std::min<uint64_t> (size, self->step);
            auto* p = static_cast<const unsigned char*> (buffer);
            self->bytes.insert (self->bytes.end(), p, p + n);
            return (int64_t) n;
        };
        in.read = [] (const clap_istream_t* s, void* buffer, uint64_t size) -> int64_t
        {
            auto* self = static_cast<ClapByteStream*> (s->ctx);
            // At the end of the bytes the difference is 0 and so is the result, which CLAP reads
            // as end of stream. readAt must not exceed the size, or the unsigned subtraction
            // wraps; reset it when replacing `bytes` with something shorter.
            const auto n = std::min<uint64_t> (std::min<uint64_t> (size, self->step), self->bytes.size() - self->readAt);
            std::memcpy (buffer, self->bytes.data() + self->readAt, n);
            self->readAt += n;
            return (int64_t) n;
        };
    }

    std::vector<unsigned char> bytes;
    // Writing appends and does not move this; set it back to 0 to read the same bytes again.
    size_t readAt = 0;
    size_t step;
    bool failWrites = false;
    clap_ostream_t out {};
    clap_istream_t in {};
};
} // namespace tamsvik::test

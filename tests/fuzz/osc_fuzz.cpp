// The show-control server's message handling on arbitrary datagrams, without a socket: raw
// bytes, or OSC messages built from the input to a named address (any parameter's, the mode,
// name and subscription verbs, or a path from the input) with any number of arguments of any
// type, doubles and floats taken bit for bit (NaN, infinities, the largest doubles). The
// engine behind it is fresh for each input and every frame it sends must be well formed.
// While the surface is locked no message may change a value, a mode or a name.
#include <fuzzer/FuzzedDataProvider.h>
#include <lo/lo.h>
#include <unistd.h>

#include <fcntl.h>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app/core_reset.h"
#include "core/clock.h"
#include "fuzz_check.h"
#include "fuzz_link.h"
#include "link/frame.h"
#include "model/strip_model.h"
#include "osc/osc_map.h"
#include "osc/osc_server.h"
#include "protocol/engine.h"
#include "protocol/outbound.h"
#include "protocol/param_table.h"

namespace {

constexpr uint32_t LOOPBACK = 0x7F000001;
constexpr uint16_t CLIENT_PORT = 9000;

const char* const VERBS[] = {"/mode/recall",   "/mode/save", "/mode/name/",
                             "/name/strip/",   "/subscribe", "/unsubscribe",
                             "/meters/layer/", "/param/",    "/mode/current"};

std::string address(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
        case 0:  // a parameter's own address
            return osc_address_of(in.ConsumeIntegralInRange<uint16_t>(0, PARAM_COUNT));
        case 1: {
            std::string a = VERBS[in.ConsumeIntegralInRange<size_t>(0, std::size(VERBS) - 1)];
            if (a.back() == '/') a += std::to_string(in.ConsumeIntegralInRange<int>(-2, 3000));
            return a;
        }
        default:
            return in.ConsumeRandomLengthString(64);
    }
}

template <typename T>
T bits(FuzzedDataProvider& in) {
    T v{};
    const std::vector<uint8_t> b = in.ConsumeBytes<uint8_t>(sizeof v);
    if (!b.empty()) std::memcpy(&v, b.data(), b.size());
    return v;
}

// One message built from the input, serialised; empty when liblo refuses it.
std::vector<uint8_t> built_message(FuzzedDataProvider& in) {
    const std::string path = address(in);
    lo_message m = lo_message_new();
    const int argc = in.ConsumeIntegralInRange<int>(0, 3);
    for (int i = 0; i < argc; ++i) {
        switch (in.ConsumeIntegralInRange<int>(0, 8)) {
            case 0:
                lo_message_add_float(m, bits<float>(in));
                break;
            case 1:
                lo_message_add_double(m, bits<double>(in));
                break;
            case 2:
                lo_message_add_int32(m, in.ConsumeIntegral<int32_t>());
                break;
            case 3:
                lo_message_add_int64(m, in.ConsumeIntegral<int64_t>());
                break;
            case 4:
                lo_message_add_string(m, in.ConsumeRandomLengthString(80).c_str());
                break;
            case 5:
                lo_message_add_true(m);
                break;
            case 6:
                lo_message_add_false(m);
                break;
            case 7:
                lo_message_add_nil(m);
                break;
            default: {
                const std::vector<uint8_t> b =
                    in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 16));
                // liblo makes no blob of zero bytes.
                if (lo_blob blob = lo_blob_new(static_cast<int32_t>(b.size()), b.data())) {
                    lo_message_add_blob(m, blob);
                    lo_blob_free(blob);
                }
                break;
            }
        }
    }
    std::vector<uint8_t> out;
    size_t len = lo_message_length(m, path.c_str());
    if (len > 0 && len <= 4096) {
        out.resize(len);
        if (!lo_message_serialise(m, path.c_str(), out.data(), &len)) out.clear();
        out.resize(out.empty() ? 0 : len);
    }
    lo_message_free(m);
    return out;
}

// Everything a message could change while the surface is locked.
struct surface_snapshot {
    std::vector<uint16_t> values;
    std::vector<std::string> names;
    bool operator==(const surface_snapshot&) const = default;
};

surface_snapshot snapshot() {
    surface_snapshot s;
    for (int id = 0; id < PARAM_COUNT; ++id)
        s.values.push_back(param_get(static_cast<uint16_t>(id)));
    for (int mode = 1; mode <= OSC_MODE_COUNT; ++mode)
        s.names.emplace_back(mode_name(mode));
    for (int slot = 0; slot < STRIP_NAME_SLOTS; ++slot)
        s.names.emplace_back(strip_name(slot));
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    return fuzz_quiet_stdout();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    manual_clock clock{100000};
    checking_link link;
    core_state_reset();
    protocol_io_set(&link);
    const bool locked = in.ConsumeBool();
    if (locked) param_put(PARAM_LOCK_STATE, 1);
    const surface_snapshot before = snapshot();
    uint32_t fed = 0;
    for (int k = 0; in.remaining_bytes() > 0 && k < 32; ++k) {
        std::vector<uint8_t> datagram;
        if (in.ConsumeBool())
            datagram = built_message(in);
        else
            datagram = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 512));
        osc_server_handle(datagram.data(), datagram.size(), LOOPBACK, CLIENT_PORT);
        ++fed;
        FUZZ_CHECK(osc_server_counters().received == fed);
        clock.advance(in.ConsumeIntegralInRange<uint32_t>(0, 3) * TICK_PERIOD_MS);
        protocol_pump();
    }
    if (locked) {
        FUZZ_CHECK(osc_server_counters().writes == 0);
        FUZZ_CHECK(!writes_pending());
        FUZZ_CHECK(mode_recall_pending() == 0 && mode_save_pending() == 0);
        FUZZ_CHECK(snapshot() == before);
    }
    for (int mode = 1; mode <= OSC_MODE_COUNT; ++mode)
        FUZZ_CHECK(terminated_within(mode_name(mode), MODE_NAME_SIZE));
    for (int slot = 0; slot < STRIP_NAME_SLOTS; ++slot)
        FUZZ_CHECK(terminated_within(strip_name(slot), STRIP_NAME_SIZE));
    protocol_io_set(nullptr);
    core_state_reset();
    return 0;
}

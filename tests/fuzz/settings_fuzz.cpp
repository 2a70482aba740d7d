// nativecfg.ini: any file reads as a terminated language name that fits the buffer, and after
// a language is written it reads back as written while a second write keeps every other line.
// The show-control section reads into settings that hold a valid bind address and an allow-list
// of the addresses given, or is refused with a reason.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>

#include "fuzz_check.h"
#include "osc/osc_server.h"
#include "platform/settings.h"
#include "temp_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const auto buf_size = in.ConsumeIntegralInRange<size_t>(1, 40);
    const std::string lang = in.ConsumeRandomLengthString(24).c_str();
    const std::string file = in.ConsumeRemainingBytesAsString();
    const std::string path = fuzz_temp_dir() + "/nativecfg.ini";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << file;
        FUZZ_CHECK(out.good());
    }
    settings_set_path(path);
    char buf[64];
    std::memset(buf, 'x', sizeof buf);
    settings_get_lang(buf, buf_size);
    FUZZ_CHECK(terminated_within(buf, buf_size));
    FUZZ_CHECK(buf[buf_size] == 'x');
    (void)settings_get_last_address();
    osc_settings osc;
    std::string why;
    if (osc_settings_load(osc, why)) {
        std::string bind;
        FUZZ_CHECK(osc_parse_bind(osc.bind.c_str(), bind, why));
        // The value is read as a C string: a zero byte ends it.
        const std::string allow = settings_get("osc", "ALLOW").c_str();
        FUZZ_CHECK(allow.empty() ||
                   osc.allow.size() ==
                       static_cast<size_t>(std::count(allow.begin(), allow.end(), ',')) + 1);
    } else {
        FUZZ_CHECK(!why.empty());
    }

    // A plain name: no spaces or line breaks around or inside, no zero byte.
    const bool plain =
        !lang.empty() && lang.find_first_of(std::string(" \t\r\n\0", 5)) == std::string::npos;
    const int rc = settings_set_lang(lang.c_str());
    if (lang.find_first_of("\r\n") != std::string::npos) FUZZ_CHECK(rc == -1);
    if (plain) {
        FUZZ_CHECK(rc == 0);
        settings_get_lang(buf, sizeof buf);
        FUZZ_CHECK(lang == buf);
        std::ifstream first(path, std::ios::binary);
        const std::string once{std::istreambuf_iterator<char>(first), {}};
        FUZZ_CHECK(settings_set_lang(lang.c_str()) == 0);
        std::ifstream second(path, std::ios::binary);
        FUZZ_CHECK(once == std::string(std::istreambuf_iterator<char>(second), {}));
    }
    return 0;
}

// Feeds arbitrary bytes to the translation catalogue (.po) reader, then formats through whatever
// it kept: loading and translating must never crash, and a kept format string must format.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/core/log.h"
#include "engine/ui/translation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    engine::LogCapture quiet;  // the reader's warnings would drown the fuzzer's output
    engine::TranslationServer::clear();
    engine::TranslationServer::load_po_text(text, "zz");
    for (const std::string& locale : engine::TranslationServer::get_loaded_locales()) {
        engine::TranslationServer::set_locale(locale);
        engine::tr("Day");
        engine::tr_format("Day %d", {3});
        engine::tr_format("%s of %s", {"a", "b"});
        engine::tr_format("%.1f m", {2.5});
    }
    engine::TranslationServer::clear();
    return 0;
}

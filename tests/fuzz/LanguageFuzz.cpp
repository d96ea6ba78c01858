// The language-file parser over any bytes, read from a file as the setup dialog does. A file of
// valid UTF-8 must leave every text valid UTF-8 (the text is cut by characters, never inside
// one), and the status labels keep their one blank on each side.

#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "core/Error.h"
#include "settings/Language.h"
#include "settings/UiText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace marl;
    using namespace marl::fuzz;
    const std::string_view content = AsView(data, size);
    PutFile(ScratchFolder() + "fuzzed.txt", content);
    ResetLang();
    std::string current = "Default";
    MARL_FUZZ_CHECK(ChangeLanguage(ScratchFolder(), "fuzzed.txt", current), "a regular language file was not taken");
    MARL_FUZZ_CHECK(current == "fuzzed.txt", "language name " + current);

    std::size_t lines = 0;
    for (char c : content) lines += c == '\n' ? 1 : 0;
    // Read once more in memory: the count of applied lines can never pass the count of lines.
    const std::size_t applied = ApplyLanguageText(content);
    MARL_FUZZ_CHECK(applied <= lines + 1, "applied " + std::to_string(applied) + " of " + std::to_string(lines + 1));

    const bool validInput = IsValidUtf8(content);
    for (const std::string& key : AllTextKeys()) {
        const std::string& text = key.starts_with("vHlp") ? HelpText(key) : UiText(key);
        if (validInput) MARL_FUZZ_CHECK(IsValidUtf8(text), key + " holds broken UTF-8: " + Shown(text));
        if (IsPaddedKey(key)) {
            MARL_FUZZ_CHECK(text.size() >= 2 && text.front() == ' ' && text.back() == ' ',
                            key + " lost its padding: " + Shown(text));
        }
    }
    return 0;
}

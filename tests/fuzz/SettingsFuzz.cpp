// The marl.ini reader over any bytes. What it reads must write back and read again to the same
// settings (a value the file cannot hold is refused with marl::Error, leaving no file).

#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "core/Error.h"
#include "core/Text.h"
#include "settings/SettingsFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace marl;
    using namespace marl::fuzz;
    const std::string path = ScratchFolder() + "marl.ini";
    const std::string copy = ScratchFolder() + "copy.ini";
    PutFile(path, AsView(data, size));
    ::unlink(copy.c_str());

    const std::vector<IniLine> lines = ReadIniLines(path);
    for (const IniLine& line : lines) {
        MARL_FUZZ_CHECK(line.Key.size() == 8, "key " + Shown(line.Key));
        MARL_FUZZ_CHECK(Trim(line.Value) == line.Value, "value not stripped: " + Shown(line.Value));
    }
    IniSettings settings = ReadIni(path);
    if (settings.FontSizeText) {
        MARL_FUZZ_CHECK(ParseInt64(*settings.FontSizeText).has_value(), "font size " + Shown(*settings.FontSizeText));
    }

    try {
        WriteIni(copy, settings);
    } catch (const Error&) {
        MARL_FUZZ_CHECK(GetFile(copy).empty(), "a refused write left a file");
        return 0;
    }
    const IniSettings again = ReadIni(copy);
    // A full-screen state is never written, so it reads back as absent.
    if (settings.WindowState == IniWindowState::FullScreen) settings.WindowState.reset();
    const std::string expected = FormatIni(settings);
    const std::string got = FormatIni(again);
    MARL_FUZZ_CHECK(expected == got,
                    "settings changed on the way through the file:\n" + Shown(expected) + "\n" + Shown(got));
    MARL_FUZZ_CHECK(GetFile(copy) == expected, "the file is not what FormatIni gives");
    return 0;
}

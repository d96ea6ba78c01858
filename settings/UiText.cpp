/*
 * Keeps the interface texts in one lazily built table set: the built-in English entries fill an
 * ordered key list and two maps. Current is what UiText and HelpText read, and language files
 * change it through SetText. English stays fixed, so ResetLang and EnglishText can always go back
 * to it. SetText never adds a key, so both maps always hold the same keys.
 */
#include "settings/UiText.h"

#include <string_view>
#include <unordered_map>
#include <utility>

namespace marl {

namespace {

struct EnglishEntry {
    const char* Key;
    const char* Text;
};

// Holds every entry of both tables in the included file's order; that order becomes AllTextKeys.
constexpr EnglishEntry kEnglish[] = {
#include "settings/EnglishTexts.inc"
};

// Maps each status code to the key whose current text names it; for example, "04" reads vCap4090.
constexpr std::pair<const char*, const char*> kStatusKeys[] = {
    {"01", "vCap4000"}, {"02", "vCap4080"}, {"03", "vCap4100"}, {"04", "vCap4090"}, {"05", "vCap4010"},
    {"06", "vCap4020"}, {"07", "vCap4030"}, {"08", "vCap4040"}, {"09", "vCap4050"}, {"10", "vCap4060"},
    {"11", "vCap4105"},
};

constexpr std::string_view kPaddedKeys[] = {"vCap0600", "vCap0610", "vCap0620", "vCap0630", "vCap0640",
                                            "vCap1200", "vCap1210", "vCap1220", "vCap1230"};

struct Tables {
    std::vector<std::string> Keys;
    std::unordered_map<std::string, std::string> English;
    std::unordered_map<std::string, std::string> Current;

    // Current starts as a full copy of English, so every key has a text before any language file
    // is read.
    Tables() {
        for (const auto& e : kEnglish) {
            Keys.emplace_back(e.Key);
            English.emplace(e.Key, e.Text);
        }
        Current = English;
    }
};

Tables& Get() {
    // A function-local static is built on first use, which avoids any dependence on the order in
    // which globals are initialised.
    static Tables tables;
    return tables;
}

const std::string& Lookup(std::string_view key) {
    // Unknown keys return this shared empty string, so callers always get a reference that stays
    // valid.
    static const std::string kEmpty;
    auto& current = Get().Current;
    auto it = current.find(std::string(key));
    return it == current.end() ? kEmpty : it->second;
}

}  // namespace

const std::string& UiText(std::string_view key) { return Lookup(key); }
const std::string& HelpText(std::string_view key) { return Lookup(key); }

bool IsTextKey(std::string_view key) { return Get().English.count(std::string(key)) != 0; }

bool IsPaddedKey(std::string_view key) {
    for (auto k : kPaddedKeys) {
        if (k == key) return true;
    }
    return false;
}

bool SetText(std::string_view key, std::string text) {
    auto& current = Get().Current;
    auto it = current.find(std::string(key));
    if (it == current.end()) return false;
    // Changes the text in place; a key missing from Current is refused above, so the key set never
    // grows.
    it->second = std::move(text);
    return true;
}

const std::vector<std::string>& AllTextKeys() { return Get().Keys; }

const std::string& EnglishText(std::string_view key) {
    static const std::string kEmpty;
    auto& english = Get().English;
    auto it = english.find(std::string(key));
    return it == english.end() ? kEmpty : it->second;
}

// Copies the whole English map back over Current, undoing every SetText.
void ResetLang() { Get().Current = Get().English; }

const std::string* StatusText(std::string_view code) {
    for (const auto& [c, key] : kStatusKeys) {
        // Returns the address of the looked-up string, so a caller sees the current text.
        if (code == c) return &Lookup(key);
    }
    return nullptr;
}

}  // namespace marl

// A recording's text form: the parser and the pieces the writer shares.
#include "platform/recording.h"

#include <charconv>
#include <cstdio>
#include <sstream>

namespace sw {
namespace {

const char* const hexDigits = "0123456789abcdef";

// Returns -1 for anything that is not a hex digit. Capitals are accepted here although the writers
// produce only lower case.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Succeeds only when the whole text is one number in T's range, so "", "12x" and " 12" all fail.
// After a failure v may still have been changed, as "12x" stores 12 first.
template <typename T>
bool number(std::string_view s, T& v) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc{} && end == s.data() + s.size() && !s.empty();
}

// Empty parts are kept: "1,,2" gives three parts and "" gives one empty part. The parts are views
// into s and are valid only as long as its characters are.
std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    size_t at = 0;
    for (;;) {
        size_t next = s.find(sep, at);
        parts.push_back(s.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at));
        if (next == std::string_view::npos) return parts;
        at = next + 1;
    }
}

// A run-length list: "a*n" stands for n copies of a, so the busy clock reads
// of a blocking fade take one token.
// budget: answers the whole recording may still list; each one expanded
// here is taken from it.
template <typename T, typename Parse>
bool runList(std::string_view s, std::vector<T>& out, int64_t& budget, Parse parse) {
    if (s.empty()) return true;
    for (std::string_view item : split(s, ',')) {
        size_t star = item.find('*');
        int64_t count = 1;
        if (star != std::string_view::npos) {
            if (!number(item.substr(star + 1), count) || count < 1 || count > 1000000) return false;
            item = item.substr(0, star);
        }
        if (count > budget) {
            budget = 0; // spent: the caller names the cause
            return false;
        }
        budget -= count;
        T v{};
        if (!parse(item, v)) return false;
        out.insert(out.end(), static_cast<size_t>(count), v);
    }
    return true;
}

// The inverse of runList: the events Other, Other, None become "other*2,none". name must not
// return an empty text, because the comma depends on s being non-empty.
template <typename T, typename Name>
std::string runText(const std::vector<T>& values, Name name) {
    std::string s;
    for (size_t i = 0; i < values.size();) {
        size_t j = i;
        while (j < values.size() && values[j] == values[i]) ++j;
        if (!s.empty()) s += ',';
        s += name(values[i]);
        if (j - i > 1) s += '*' + std::to_string(j - i);
        i = j;
    }
    return s;
}

// Compares against eventName, so reading and writing cannot disagree on a spelling. A new
// WindowEvent has to be added to this list as well or its name will not be read back.
bool parseEvent(std::string_view s, WindowEvent& e) {
    for (WindowEvent c :
         {WindowEvent::None, WindowEvent::CloseWindow, WindowEvent::LeftButtonReleased, WindowEvent::Other})
        if (s == eventName(c)) {
            e = c;
            return true;
        }
    return false;
}

// Reads a quoted text at s[at] (the opening quote); at ends after the closing one.
bool unquote(std::string_view s, size_t& at, std::string& out) {
    // On failure, here or later, out may hold part of the text and at may stand anywhere, so
    // callers give up on the whole line.
    if (at >= s.size() || s[at] != '"') return false;
    out.clear();
    for (++at; at < s.size(); ++at) {
        char c = s[at];
        if (c == '"') {
            ++at;
            return true;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++at >= s.size()) return false;
        switch (s[at]) {
        case '\\': out += '\\'; break;
        case '"': out += '"'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'x': {
            // at stands on the 'x' and both digits must exist. "\x0a" gives 0 * 16 + 10 = 10;
            // moving on by 2 leaves at on the last digit, and the loop's own step passes it.
            if (at + 2 >= s.size()) return false;
            int hi = hexValue(s[at + 1]), lo = hexValue(s[at + 2]);
            if (hi < 0 || lo < 0) return false;
            out += static_cast<char>(hi * 16 + lo);
            at += 2;
            break;
        }
        default: return false;
        }
    }
    return false;
}

void skipSpaces(std::string_view s, size_t& at) {
    while (at < s.size() && s[at] == ' ') ++at;
}

bool parseFrame(std::string_view rest, RecordedFrame& f, int64_t& budget, std::string& why) {
    size_t at = 0;
    for (;;) {
        skipSpaces(rest, at);
        if (at >= rest.size()) return true;
        size_t eq = rest.find('=', at);
        if (eq == std::string_view::npos) {
            why = "a field without '='";
            return false;
        }
        std::string_view key = rest.substr(at, eq - at);
        at = eq + 1;
        if (key == "text") {
            std::string t;
            if (!unquote(rest, at, t)) {
                why = "a text that is not a closed quoted string";
                return false;
            }
            if (budget < 1) {
                why = "more than " + std::to_string(maxListedAnswers) + " answers in all";
                return false;
            }
            --budget;
            f.texts.push_back(t);
            continue;
        }
        size_t end = rest.find(' ', at);
        std::string_view value = rest.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        at = end == std::string_view::npos ? rest.size() : end;
        bool ok = true;
        if (key == "keys") {
            std::vector<int> keys;
            ok = budget >= 1 && runList(value, keys, budget,
                                        [](std::string_view s, int& k) { return number(s, k) && k >= 0 && k < 256; });
            --budget; // the poll itself
            f.polls.push_back(keys);
        } else if (key == "mouse") {
            auto xy = split(value, ',');
            std::pair<int, int> m;
            ok = budget >= 1 && xy.size() == 2 && number(xy[0], m.first) && number(xy[1], m.second);
            --budget;
            f.mice.push_back(m);
        } else if (key == "events") {
            ok = runList(value, f.events, budget, parseEvent);
        } else if (key == "clock") {
            for (std::string_view item : value.empty() ? std::vector<std::string_view>{} : split(value, ',')) {
                size_t star = item.find('*');
                int64_t count = 1;
                int32_t t = 0;
                if (star != std::string_view::npos &&
                    (!number(item.substr(star + 1), count) || count < 1 || count > maxClockReadings))
                    ok = false;
                if (!number(item.substr(0, star), t)) ok = false;
                if (!ok) break;
                if (!f.clocks.empty() && f.clocks.back().first == t)
                    f.clocks.back().second += count;
                else
                    f.clocks.emplace_back(t, count);
            }
        } else {
            why = "an unknown field '" + std::string(key) + "'";
            return false;
        }
        if (!ok) {
            why = budget <= 0 ? "more than " + std::to_string(maxListedAnswers) + " answers in all"
                              : "a bad value in '" + std::string(key) + "'";
            return false;
        }
    }
}

} // namespace

// These names are part of the file format; changing one makes existing recordings with that event
// unreadable.
const char* eventName(WindowEvent e) {
    switch (e) {
    case WindowEvent::None: return "none";
    case WindowEvent::CloseWindow: return "close";
    case WindowEvent::LeftButtonReleased: return "click";
    case WindowEvent::Other: return "other";
    }
    return "none";
}

// Gives "18b" for 18 points bold and "18" otherwise. It contains no space, which matters in a
// measure line, where the fields are split at spaces.
std::string fontSpec(int points, bool bold) { return std::to_string(points) + (bold ? "b" : ""); }

std::string quoteText(const std::string& bytes) {
    std::string s = "\"";
    // Read as unsigned so that UTF-8 bytes from 0x80 up do not turn negative and pass for control
    // characters below 0x20.
    for (unsigned char c : bytes) {
        if (c == '"' || c == '\\') {
            s += '\\';
            s += static_cast<char>(c);
        } else if (c == '\n') {
            s += "\\n";
        } else if (c < 0x20 || c == 0x7f) {
            // Covers tab and carriage return too, which come out as \x09 and \x0d. No raw control
            // byte is left, so a quoted text can never break the line it stands on.
            s += "\\x";
            s += hexDigits[c >> 4];
            s += hexDigits[c & 15];
        } else {
            s += static_cast<char>(c); // UTF-8 stays readable
        }
    }
    return s + '"';
}

std::string frameLine(const RecordedFrame& f) {
    std::string s = "frame";
    for (const auto& poll : f.polls) {
        s += " keys=";
        for (size_t i = 0; i < poll.size(); ++i) {
            if (i) s += ',';
            s += std::to_string(poll[i]);
        }
    }
    for (const auto& t : f.texts) s += " text=" + quoteText(t);
    for (const auto& m : f.mice) s += " mouse=" + std::to_string(m.first) + "," + std::to_string(m.second);
    if (!f.events.empty()) s += " events=" + runText(f.events, [](WindowEvent e) { return std::string(eventName(e)); });
    for (size_t i = 0; i < f.clocks.size(); ++i) {
        s += i ? "," : " clock=";
        s += std::to_string(f.clocks[i].first);
        if (f.clocks[i].second > 1) s += '*' + std::to_string(f.clocks[i].second);
    }
    return s;
}

// font must not contain a space, since the parser finds the numbers by splitting. The text comes
// last because it may contain spaces.
std::string measureLine(const std::string& font, const std::string& text, int width, int height) {
    return "measure " + font + " " + std::to_string(width) + " " + std::to_string(height) + " " + quoteText(text);
}

// Empty contents leave a space at the end of the line. The parser insists on that space and then
// reads an empty file.
std::string fileLine(const std::string& name, const std::string& bytes) {
    std::string s = "file " + quoteText(name) + " ";
    for (unsigned char c : bytes) {
        s += hexDigits[c >> 4];
        s += hexDigits[c & 15];
    }
    return s;
}

// Apart from the seed, settings are written only when they differ from the usual case. A frameMs
// of 16 is left out, so reading it back relies on Recording's own default, and with exact set
// frameMs is not written at all.
std::string headerText(const Recording& r) {
    std::ostringstream s;
    s << recordingMagic << "\nseed " << r.seed << "\n";
    if (r.exact) s << "exact\n";
    if (!r.exact && r.frameMs != 16) s << "frame-ms " << r.frameMs << "\n";
    if (!r.fontRegisters) s << "font-file missing\n";
    if (!r.soundStarts) s << "sound off\n";
    for (const auto& m : r.missingSounds) s << "sound-missing " << quoteText(m) << "\n";
    for (const auto& [name, bytes] : r.files) s << fileLine(name, bytes) << "\n";
    return s.str();
}

std::string recordingText(const Recording& r) {
    std::string s = headerText(r);
    for (const auto& [key, size] : r.measures) s += measureLine(key.first, key.second, size.first, size.second) + "\n";
    for (const auto& f : r.frames) s += frameLine(f) + "\n";
    return s;
}

bool parseRecording(std::istream& in, Recording& out, std::string& error) {
    out = Recording{};
    std::string line;
    int lineNo = 0;
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(lineNo) + ": " + why;
        return false;
    };
    bool seenSeed = false;
    int64_t budget = maxListedAnswers;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (lineNo == 1) {
            if (line != recordingMagic)
                return fail(std::string("not a recording (the first line is not \"") + recordingMagic + "\")");
            continue;
        }
        std::string_view l = line;
        size_t lead = l.find_first_not_of(' ');
        if (lead == std::string_view::npos || l[lead] == '#') continue; // blank lines and comments
        l = l.substr(lead);
        size_t sp = l.find(' ');
        std::string_view word = l.substr(0, sp);
        std::string_view rest = sp == std::string_view::npos ? std::string_view{} : l.substr(sp + 1);
        if (word == "frame") {
            if (static_cast<int64_t>(out.frames.size()) >= maxReplayFrames) continue; // a replay ends before these
            RecordedFrame f;
            std::string why;
            if (!parseFrame(rest, f, budget, why)) return fail(why.empty() ? "too many answers" : why);
            out.frames.push_back(std::move(f));
        } else if (word == "seed") {
            if (!number(rest, out.seed)) return fail("a bad seed");
            seenSeed = true;
        } else if (word == "exact" && rest.empty()) {
            out.exact = true;
        } else if (word == "frame-ms") {
            if (!number(rest, out.frameMs) || out.frameMs < 0 || out.frameMs > 10000) return fail("a bad frame-ms");
        } else if (word == "font-file" && rest == "missing") {
            out.fontRegisters = false;
        } else if (word == "sound" && rest == "off") {
            out.soundStarts = false;
        } else if (word == "sound-missing") {
            std::string name;
            size_t at = 0;
            if (!unquote(rest, at, name) || at != rest.size()) return fail("a bad sound name");
            out.missingSounds.insert(name);
        } else if (word == "measure") {
            auto parts = split(rest, ' ');
            int w = 0, h = 0;
            if (parts.size() < 4 || !number(parts[1], w) || !number(parts[2], h)) return fail("a bad measure");
            size_t at = parts[0].size() + parts[1].size() + parts[2].size() + 3;
            std::string text;
            if (!unquote(rest, at, text) || at != rest.size()) return fail("a bad measured text");
            out.measures[{std::string(parts[0]), text}] = {w, h};
        } else if (word == "file") {
            std::string name;
            size_t at = 0;
            if (!unquote(rest, at, name) || at >= rest.size() || rest[at] != ' ') return fail("a bad file name");
            std::string_view hex = rest.substr(at + 1);
            if (hex.size() % 2) return fail("an odd number of hex digits");
            std::string bytes;
            for (size_t i = 0; i < hex.size(); i += 2) {
                int hi = hexValue(hex[i]), lo = hexValue(hex[i + 1]);
                if (hi < 0 || lo < 0) return fail("a bad hex digit");
                bytes += static_cast<char>(hi * 16 + lo);
            }
            // Only plain names: a replay writes these into its own folder.
            if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
                return fail("a file name that is not a plain name");
            out.files[name] = bytes;
        } else {
            return fail("an unknown line '" + std::string(word) + "'");
        }
    }
    if (lineNo == 0) return fail("empty");
    if (!seenSeed) return fail("no seed line");
    return true;
}

} // namespace sw

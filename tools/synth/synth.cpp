// synth: renders the game's sounds from text into 44.1 kHz 16-bit mono WAV.
//
//   synth RECIPE.sfx OUT.wav     a sound effect: a list of voices
//   synth SONG.song OUT.wav      a music loop: instruments and note tracks
//
// A voice line is "voice" followed by NAME=VALUE settings:
//   wave=sine|triangle|square|saw|noise   oscillator (noise is white, or
//                                         sample-and-hold noise at freq)
//   at, len            start and gate length in seconds
//   freq, to           pitch in Hz, sliding exponentially to "to" over len
//   amp                peak level before the final normalisation
//   attack, decay, release   linear attack, exponential decay time constant
//                      (0: hold), linear release after the gate
//   duty               pulse width of the square
//   vib, vibrate       vibrato depth in semitones and its rate in Hz
//   trem, tremrate     tremolo depth 0..1 and rate in Hz
//   lp, lpto, hp, q    low-pass cutoff (sliding to lpto), high-pass cutoff,
//                      resonance of both filters
//   seed               noise seed; every voice has a fixed one, so the same
//                      recipe always gives the same bytes
// An effect may say on a "sound" line:
//   peak=DB            the loudest sample, at most -1 (default -1.5)
//   loudness=LUFS      the loudness of its loudest 400 ms, K-weighted; peak
//                      then is a ceiling the sound must stay under
//   highpass=HZ        a low cut on the mix against DC and rumble (default
//                      25, 0 for none)
//   drive=DB           the mix driven this far over full scale into a soft
//                      clipper before anything else
//
// A song says "tempo BPM", "beats N" (per bar) and "bars N", defines
// instruments ("instrument NAME settings..." with the voice settings above
// plus legato=fraction of the note that is held, slide=pitch ratio reached by
// the end of a note), chords ("chord NAME = C4+E4+G4") and tracks
// ("play NAME : tokens"). A token is PITCH:BEATS, CHORD:BEATS, x:BEATS (a hit
// at the instrument's own freq) or r:BEATS; "|" marks a bar and must fall on
// one. A track shorter than the song repeats; its length must divide the
// song's. A line that starts with "|" goes on with the track above. Notes
// still sounding at the end are wrapped round to the start, so
// the loop joins without a gap or a click. A song may also say "loudness
// LUFS" (over the whole loop, gated), "peak DB" and "highpass HZ", meaning
// what they mean for an effect; without a loudness its peak is -1.5 dBFS.
#include "tools/synth/sound_meter.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int rate = 44100;
constexpr double pi = 3.14159265358979323846;

[[noreturn]] void fail(const std::string& where, const std::string& why) {
    std::fprintf(stderr, "synth: %s: %s\n", where.c_str(), why.c_str());
    std::exit(1);
}

enum class Wave { Sine, Triangle, Square, Saw, Noise };

struct Voice {
    Wave wave = Wave::Sine;
    double at = 0, len = 0.1, freq = 0, to = 0, amp = 0.5; // freq 0: white noise
    double attack = 0.002, decay = 0, release = 0.02;
    double duty = 0.5, vib = 0, vibrate = 5, trem = 0, tremrate = 8;
    double lp = 0, lpto = 0, hp = 0, q = 0.7;
    double legato = 0.9, slide = 1;
    uint32_t seed = 1;
};

void set(Voice& v, const std::string& name, const std::string& value, const std::string& where) {
    if (name == "wave") {
        if (value == "sine")
            v.wave = Wave::Sine;
        else if (value == "triangle")
            v.wave = Wave::Triangle;
        else if (value == "square")
            v.wave = Wave::Square;
        else if (value == "saw")
            v.wave = Wave::Saw;
        else if (value == "noise")
            v.wave = Wave::Noise;
        else
            fail(where, "unknown wave " + value);
        return;
    }
    char* end = nullptr;
    double d = std::strtod(value.c_str(), &end);
    if (end == value.c_str() || *end != '\0') fail(where, "bad number for " + name);
    std::map<std::string, double*> fields = {
        {"at", &v.at},           {"len", &v.len},     {"freq", &v.freq},         {"to", &v.to},      {"amp", &v.amp},
        {"attack", &v.attack},   {"decay", &v.decay}, {"release", &v.release},   {"duty", &v.duty},  {"vib", &v.vib},
        {"vibrate", &v.vibrate}, {"trem", &v.trem},   {"tremrate", &v.tremrate}, {"lp", &v.lp},      {"lpto", &v.lpto},
        {"hp", &v.hp},           {"q", &v.q},         {"legato", &v.legato},     {"slide", &v.slide}};
    if (name == "seed") {
        v.seed = uint32_t(d);
        return;
    }
    auto it = fields.find(name);
    if (it == fields.end()) fail(where, "unknown setting " + name);
    *it->second = d;
}

void parseSettings(std::istringstream& fields, Voice& v, const std::string& where) {
    std::string tok;
    while (fields >> tok) {
        auto eq = tok.find('=');
        if (eq == std::string::npos) fail(where, "expected NAME=VALUE, got " + tok);
        set(v, tok.substr(0, eq), tok.substr(eq + 1), where);
    }
}

// Topology-preserving state-variable filter: stable while its cutoff moves.
struct Svf {
    double ic1 = 0, ic2 = 0;
    void run(double x, double cutoff, double q, double& low, double& high) {
        cutoff = std::clamp(cutoff, 10.0, rate * 0.45);
        double g = std::tan(pi * cutoff / rate), k = 1.0 / std::max(q, 0.1);
        double a1 = 1 / (1 + g * (g + k)), a2 = g * a1, a3 = g * a2;
        double v3 = x - ic2, v1 = a1 * ic1 + a2 * v3, v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2 * v1 - ic1;
        ic2 = 2 * v2 - ic2;
        low = v2;
        high = x - k * v1 - v2;
    }
};

// Softens the steps of square and saw so high notes do not alias harshly.
double polyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1;
    }
    if (t > 1 - dt) {
        t = (t - 1) / dt;
        return t * t + t + t + 1;
    }
    return 0;
}

struct Rng {
    uint32_t s;
    explicit Rng(uint32_t seed) : s(seed * 2654435761u + 12345u) {
        if (s == 0) s = 1;
    }
    double next() { // -1..1
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return (s / 4294967295.0) * 2 - 1;
    }
};

// Adds one voice into buf, starting at its "at" time.
void render(const Voice& v, std::vector<double>& buf) {
    const bool white = v.freq <= 0;
    const double freq = white ? 1.0 : v.freq;
    const double to = v.to > 0 ? v.to : freq;
    const double total = v.len + v.release;
    const size_t start = size_t(std::llround(v.at * rate));
    const size_t count = size_t(std::llround(total * rate));
    if (buf.size() < start + count + 1) buf.resize(start + count + 1, 0.0);
    Rng rng(v.seed);
    Svf low, high;
    double phase = 0, held = rng.next(), gateLevel = 0;
    for (size_t n = 0; n < count; ++n) {
        double t = double(n) / rate;
        double progress = v.len > 0 ? std::min(t / v.len, 1.0) : 1.0;
        double f = freq * std::pow(to / freq, progress);
        if (v.vib != 0) f *= std::pow(2.0, v.vib / 12.0 * std::sin(2 * pi * v.vibrate * t));
        double dt = f / rate;

        double s = 0;
        switch (v.wave) {
        case Wave::Sine: s = std::sin(2 * pi * phase); break;
        case Wave::Triangle: s = 1 - 4 * std::fabs(phase - 0.5); break;
        case Wave::Square: {
            s = phase < v.duty ? 1 : -1;
            s += polyBlep(phase, dt);
            double shifted = phase - v.duty + (phase < v.duty ? 1 : 0);
            s -= polyBlep(shifted, dt);
            break;
        }
        case Wave::Saw: s = 2 * phase - 1 - polyBlep(phase, dt); break;
        case Wave::Noise: s = white ? rng.next() : held; break;
        }
        phase += dt;
        if (phase >= 1) {
            phase -= std::floor(phase);
            if (v.wave == Wave::Noise) held = rng.next();
        }

        if (v.lp > 0) {
            double cutoff = v.lpto > 0 ? v.lp * std::pow(v.lpto / v.lp, progress) : v.lp;
            double lo, hi;
            low.run(s, cutoff, v.q, lo, hi);
            s = lo;
        }
        if (v.hp > 0) {
            double lo, hi;
            high.run(s, v.hp, v.q, lo, hi);
            s = hi;
        }

        double env;
        if (t < v.len) {
            env = v.attack > 0 && t < v.attack ? t / v.attack : 1.0;
            if (v.decay > 0 && t > v.attack) env *= std::exp(-(t - v.attack) / v.decay);
            gateLevel = env;
        } else {
            env = v.release > 0 ? gateLevel * std::max(0.0, 1 - (t - v.len) / v.release) : 0;
        }
        if (v.trem > 0) env *= 1 - v.trem * 0.5 * (1 + std::sin(2 * pi * v.tremrate * t));
        buf[start + n] += s * env * v.amp;
    }
}

void normalise(std::vector<double>& buf, double peakDb) {
    double peak = 0;
    for (double s : buf) peak = std::max(peak, std::fabs(s));
    if (peak <= 0) return;
    double gain = std::pow(10.0, peakDb / 20.0) / peak;
    for (double& s : buf) s *= gain;
}

// The level a sound leaves the synthesiser at.
struct Master {
    double peakDb = -1.5;
    double loudness = 0; // 0: normalise the peak only
    double highpass = 25;
    double drive = 0; // dB into a soft clipper, effects only
};

// Brings a finished sound to its loudness; a peak over the ceiling would clip
// or crowd the mix, so the recipe must change rather than the file be squashed.
void setLoudness(std::vector<double>& buf, const Master& m, bool loop, const std::string& where) {
    if (m.loudness == 0) return;
    const double now = loop ? sw::meter::integrated(buf) : sw::meter::momentaryMax(buf);
    const double gain = std::pow(10.0, (m.loudness - now) / 20.0);
    for (double& s : buf) s *= gain;
    const double peak = sw::meter::toDb(sw::meter::samplePeak(buf));
    if (peak > m.peakDb) {
        char why[160];
        std::snprintf(why, sizeof why, "at %.1f LUFS the peak is %.2f dBFS, over its ceiling of %.1f", m.loudness, peak,
                      m.peakDb);
        fail(where, why);
    }
}

void setMaster(Master& m, const std::string& name, const std::string& value, const std::string& where) {
    char* end = nullptr;
    const double d = std::strtod(value.c_str(), &end);
    if (end == value.c_str() || *end != '\0') fail(where, "bad number for " + name);
    if (name == "peak") {
        if (d > -1.0) fail(where, "peak must be at most -1 dB");
        m.peakDb = d;
    } else if (name == "loudness") {
        if (d >= 0 || d < -60) fail(where, "loudness must lie in -60..0 LUFS");
        m.loudness = d;
    } else if (name == "drive") {
        if (d < 0 || d > 24) fail(where, "drive must lie in 0..24 dB");
        m.drive = d;
    } else if (name == "highpass") {
        if (d < 0 || d > 200) fail(where, "highpass must lie in 0..200 Hz");
        m.highpass = d;
    } else {
        fail(where, "unknown setting " + name);
    }
}

void writeWav(const std::string& path, const std::vector<double>& buf) {
    std::vector<uint8_t> out;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    };
    uint32_t dataBytes = uint32_t(buf.size() * 2);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    u32(36 + dataBytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    u32(dataBytes);
    for (double s : buf) {
        long v = std::lround(std::clamp(s, -1.0, 1.0) * 32767.0);
        u16(uint16_t(int16_t(v)));
    }
    std::ofstream file(path, std::ios::binary);
    if (!file.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()))) fail(path, "cannot write");
}

std::vector<std::string> readLines(const std::string& path) {
    std::ifstream in(path);
    if (!in) fail(path, "cannot open");
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        // A comment starts with a '#' that begins a word; F#4 is a pitch.
        for (size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '#' && (i == 0 || std::isspace(static_cast<unsigned char>(line[i - 1])))) {
                line.resize(i);
                break;
            }
        }
        lines.push_back(line);
    }
    return lines;
}

void renderEffect(const std::string& path, const std::string& out) {
    std::vector<double> buf;
    Master master;
    auto lines = readLines(path);
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string where = path + ":" + std::to_string(i + 1);
        std::istringstream fields(lines[i]);
        std::string word;
        if (!(fields >> word)) continue;
        if (word == "voice") {
            Voice v;
            v.seed = uint32_t(i + 1);
            parseSettings(fields, v, where);
            if (v.freq <= 0 && v.wave != Wave::Noise) fail(where, "a tone needs freq");
            render(v, buf);
        } else if (word == "sound") {
            std::string tok;
            while (fields >> tok) {
                auto eq = tok.find('=');
                if (eq == std::string::npos) fail(where, "expected NAME=VALUE, got " + tok);
                setMaster(master, tok.substr(0, eq), tok.substr(eq + 1), where);
            }
        } else {
            fail(where, "unknown line " + word);
        }
    }
    if (buf.empty()) fail(path, "no voices");
    if (master.drive > 0) {
        // Rounds off the peaks of a hit, so it is heard louder for its peak,
        // and gives a low thud overtones a small speaker can play.
        normalise(buf, 0);
        const double gain = std::pow(10.0, master.drive / 20.0);
        for (double& s : buf) s = std::tanh(s * gain);
    }
    if (master.highpass > 0) {
        // Room for the cut's own ring-out, trimmed below with the rest.
        buf.resize(buf.size() + rate / 10, 0.0);
        buf = sw::meter::highPass(buf, master.highpass, 2, false);
    }
    normalise(buf, master.loudness == 0 ? master.peakDb : -1.5);
    // Trim what cannot be heard, then fade the ends so neither clicks.
    const double floor = std::pow(10.0, -60.0 / 20.0);
    size_t first = 0, last = buf.size();
    while (first < last && std::fabs(buf[first]) < floor) ++first;
    while (last > first && std::fabs(buf[last - 1]) < floor) --last;
    std::vector<double> trimmed(buf.begin() + long(first), buf.begin() + long(last));
    // Every voice has its own attack, so the start needs only a millisecond
    // against a click; a longer fade would blunt the hit of a step or a clink.
    const size_t fadeIn = std::min(trimmed.size() / 4, size_t(rate * 0.001));
    const size_t fadeOut = std::min(trimmed.size() / 4, size_t(rate * 0.012));
    for (size_t n = 0; n < fadeIn; ++n) trimmed[n] *= double(n) / double(fadeIn);
    for (size_t n = 0; n < fadeOut; ++n) trimmed[trimmed.size() - 1 - n] *= double(n) / double(fadeOut);
    setLoudness(trimmed, master, false, path);
    writeWav(out, trimmed);
}

double noteFrequency(const std::string& name, const std::string& where) {
    static const int semis[7] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    if (name.size() < 2 || name[0] < 'A' || name[0] > 'G') fail(where, "bad pitch " + name);
    int semitone = semis[name[0] - 'A'];
    size_t i = 1;
    if (name[i] == '#')
        ++semitone, ++i;
    else if (name[i] == 'b')
        --semitone, ++i;
    if (i + 1 != name.size() || !std::isdigit(static_cast<unsigned char>(name[i]))) fail(where, "bad pitch " + name);
    int octave = name[i] - '0';
    int midi = (octave + 1) * 12 + semitone;
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

void renderSong(const std::string& path, const std::string& out) {
    double tempo = 120, beats = 4, bars = 8;
    Master master;
    std::map<std::string, Voice> instruments;
    std::map<std::string, std::vector<std::string>> chords;
    struct Note {
        std::string instrument;
        double beat, length;
        std::vector<double> freqs;
    };
    struct Track {
        std::vector<Note> notes;
        double length = 0;
        std::string instrument;
    };
    std::vector<Track> tracks;
    auto lines = readLines(path);
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string where = path + ":" + std::to_string(i + 1);
        std::istringstream fields(lines[i]);
        std::string word;
        if (!(fields >> word)) continue;
        if (word == "tempo")
            fields >> tempo;
        else if (word == "beats")
            fields >> beats;
        else if (word == "bars")
            fields >> bars;
        else if (word == "loudness" || word == "peak" || word == "highpass") {
            std::string value;
            fields >> value;
            setMaster(master, word, value, where);
        } else if (word == "instrument") {
            std::string name;
            fields >> name;
            Voice v;
            v.seed = uint32_t(i + 1);
            parseSettings(fields, v, where);
            instruments[name] = v;
        } else if (word == "chord") {
            std::string name, eq, spec;
            fields >> name >> eq >> spec;
            if (eq != "=") fail(where, "chord NAME = A3+C4+E4");
            std::stringstream parts(spec);
            std::string p;
            while (std::getline(parts, p, '+')) chords[name].push_back(p);
        } else if (word == "play" || (word == "|" && !tracks.empty())) {
            if (word == "play") {
                std::string name, colon;
                fields >> name >> colon;
                if (!instruments.count(name) || colon != ":") fail(where, "play INSTRUMENT : notes");
                tracks.push_back(Track{{}, 0, name});
            } else {
                fields.seekg(0);
            }
            Track& track = tracks.back();
            const std::string& name = track.instrument;
            std::string tok;
            while (fields >> tok) {
                if (tok == "|") {
                    double inBar = std::fmod(track.length, beats);
                    if (std::fabs(inBar) > 1e-9 && std::fabs(inBar - beats) > 1e-9)
                        fail(where, "bar line at beat " + std::to_string(track.length));
                    continue;
                }
                auto colonAt = tok.find(':');
                if (colonAt == std::string::npos) fail(where, "expected NOTE:BEATS, got " + tok);
                std::string pitch = tok.substr(0, colonAt);
                double len = std::stod(tok.substr(colonAt + 1));
                Note note{name, track.length, len, {}};
                if (pitch == "x")
                    note.freqs.push_back(instruments[name].freq);
                else if (chords.count(pitch))
                    for (const auto& p : chords[pitch]) note.freqs.push_back(noteFrequency(p, where));
                else if (pitch != "r")
                    note.freqs.push_back(noteFrequency(pitch, where));
                if (!note.freqs.empty()) track.notes.push_back(note);
                track.length += len;
            }
        } else {
            fail(where, "unknown line " + word);
        }
    }
    const double songBeats = beats * bars;
    const double secondsPerBeat = 60.0 / tempo;
    const size_t loopSamples = size_t(std::llround(songBeats * secondsPerBeat * rate));
    std::vector<double> buf(loopSamples, 0.0);
    uint32_t noteSeed = 1000;
    for (const Track& track : tracks) {
        if (track.length <= 0) continue;
        double repeats = songBeats / track.length;
        if (std::fabs(repeats - std::round(repeats)) > 1e-9) fail(path, "a track's length does not divide the song");
        for (int r = 0; r < int(std::round(repeats)); ++r) {
            for (const Note& note : track.notes) {
                for (double f : note.freqs) {
                    Voice v = instruments[note.instrument];
                    v.at = (note.beat + r * track.length) * secondsPerBeat;
                    v.len = note.length * secondsPerBeat * v.legato;
                    v.freq = f;
                    v.to = f * v.slide;
                    v.seed = noteSeed++;
                    render(v, buf);
                }
            }
        }
    }
    // Fold everything that rang past the end back onto the start.
    for (size_t n = loopSamples; n < buf.size(); ++n) buf[n % loopSamples] += buf[n];
    buf.resize(loopSamples);
    if (master.highpass > 0) buf = sw::meter::highPass(buf, master.highpass, 2, true);
    normalise(buf, master.loudness == 0 ? master.peakDb : -1.5);
    setLoudness(buf, master, true, path);
    writeWav(out, buf);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: synth RECIPE.sfx|SONG.song OUT.wav\n");
        return 2;
    }
    std::string in = argv[1];
    if (in.size() > 5 && in.substr(in.size() - 5) == ".song")
        renderSong(in, argv[2]);
    else
        renderEffect(in, argv[2]);
    return 0;
}

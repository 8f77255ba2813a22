// The sounds as a player hears them: each at the volume the game plays it,
// measured with the loudness meter, must land in its group's band, stay
// clean, and leave room for the sounds that start together with it.
#include "tools/synth/sound_meter.h"
#include "tools/synth/sound_mix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace sw;

std::vector<double> sine(double hz, double amplitude, double seconds, double phase = 0) {
    std::vector<double> x(size_t(seconds * meter::rate));
    for (size_t n = 0; n < x.size(); ++n) x[n] = amplitude * std::sin(2 * M_PI * hz * double(n) / meter::rate + phase);
    return x;
}

double fromDb(double db) { return std::pow(10.0, db / 20.0); }

TEST(SoundMeter, ReadsKnownSignalsRight) {
    // The reference tone of the loudness standard.
    const std::vector<double> reference = sine(997, fromDb(-20), 5);
    EXPECT_NEAR(meter::integrated(reference), -23.0, 0.05);
    EXPECT_NEAR(meter::momentaryMax(reference), -23.0, 0.05);

    // The weighting: a low tone counts for less, a high one for more.
    EXPECT_LT(meter::integrated(sine(50, fromDb(-20), 5)), -23.0 - 1.0);
    EXPECT_GT(meter::integrated(sine(4000, fromDb(-20), 5)), -23.0 + 2.0);

    // A short burst in silence: its loudest 400 ms counts the silence round
    // it, 100 ms of tone being 6 dB under 400 ms of it.
    std::vector<double> burst(meter::rate, 0.0);
    const std::vector<double> tone = sine(997, fromDb(-20), 0.1);
    std::copy(tone.begin(), tone.end(), burst.begin() + meter::rate / 2);
    EXPECT_NEAR(meter::momentaryMax(burst), -23.0 - 6.02, 0.1);

    // A loop half silent: the gate leaves out the silence but keeps the six
    // blocks that straddle an edge, 3/4, 1/2 and 1/4 full: 40 blocks' worth
    // of tone over 43 blocks.
    std::vector<double> half = sine(997, fromDb(-20), 4);
    half.resize(half.size() * 2, 0.0);
    EXPECT_NEAR(meter::integrated(half), -23.0 + 10 * std::log10(40.0 / 43.0), 0.05);
}

TEST(SoundMeter, FindsPeaksBetweenSamplesDcAndBands) {
    // A quarter-rate sine sampled 45 degrees off its crests: every sample is
    // at 0.707, the wave itself reaches 1 (whole periods, so the seam joins).
    const std::vector<double> offCrest = sine(meter::rate / 4.0, 1.0, 1, M_PI / 4);
    EXPECT_NEAR(meter::samplePeak(offCrest), std::sqrt(0.5), 1e-6);
    EXPECT_NEAR(meter::truePeak(offCrest, true), 1.0, 0.02);

    std::vector<double> offset = sine(440, 0.5, 1);
    for (double& s : offset) s += 0.1;
    EXPECT_NEAR(meter::mean(offset), 0.1, 1e-3);
    EXPECT_GT(meter::bands(offset).below20, 0.05);

    struct Case {
        double hz;
        double below20, below100, above8k, above12k;
    };
    for (const Case& c :
         {Case{60, 0, 1, 0, 0}, Case{1000, 0, 0, 0, 0}, Case{10000, 0, 0, 1, 0}, Case{15000, 0, 0, 1, 1}}) {
        SCOPED_TRACE(c.hz);
        const meter::Bands b = meter::bands(sine(c.hz, 0.5, 1));
        EXPECT_NEAR(b.below20, c.below20, 0.02);
        EXPECT_NEAR(b.below100, c.below100, 0.02);
        EXPECT_NEAR(b.above8k, c.above8k, 0.02);
        EXPECT_NEAR(b.above12k, c.above12k, 0.02);
    }

    // A small speaker keeps a voice and loses a rumble.
    EXPECT_LT(meter::speakerLoss(sine(1000, 0.5, 1), false), 0.1);
    EXPECT_GT(meter::speakerLoss(sine(60, 0.5, 1), false), 20);
}

// A recipe rendered by the synthesiser: its exit code and, on success, the file.
struct Rendered {
    int status;
    std::vector<double> samples;
};

Rendered render(const std::string& name, const std::string& recipe) {
    const fs::path dir = fs::path(SW_BINARY_DIR) / "scratch" / "sound_mix";
    fs::create_directories(dir);
    const fs::path in = dir / name, out = dir / (name + ".wav");
    std::ofstream(in) << recipe;
    fs::remove(out);
    // Appended, not "'" + ...: GCC 12 at -O3 warns falsely on that concatenation.
    std::string cmd = "'";
    cmd += (fs::path(SW_BINARY_DIR) / "tools" / "synth" / "synth").string();
    cmd += "' '";
    cmd += in.string();
    cmd += "' '";
    cmd += out.string();
    cmd += "' 2>/dev/null";
    const int status = std::system(cmd.c_str());
    return {status, status == 0 ? meter::readWav(out.string()) : std::vector<double>{}};
}

TEST(Synthesiser, MeetsALoudnessUnderItsCeilingOrRefuses) {
    const std::string tone = "voice wave=saw freq=330 len=0.5 amp=0.5 lp=3000\n";
    Rendered quiet = render("quiet.sfx", "sound loudness=-24\n" + tone);
    ASSERT_EQ(quiet.status, 0);
    EXPECT_NEAR(meter::momentaryMax(quiet.samples), -24.0, 0.05);

    // A steady tone has little crest: -6 LUFS puts its peak near full scale.
    EXPECT_NE(render("loud.sfx", "sound loudness=-6\n" + tone).status, 0);

    // A pulse wave of a quarter duty sits off centre; the low cut takes that away.
    const std::string pulse = "voice wave=square duty=0.25 freq=220 len=0.5 amp=0.5\n";
    Rendered cut = render("cut.sfx", "sound loudness=-20\n" + pulse);
    Rendered uncut = render("uncut.sfx", "sound loudness=-20 highpass=0\n" + pulse);
    ASSERT_EQ(cut.status, 0);
    ASSERT_EQ(uncut.status, 0);
    EXPECT_GT(std::fabs(meter::mean(uncut.samples)), 0.02);
    EXPECT_LT(std::fabs(meter::mean(cut.samples)), 0.002);

    Rendered song = render("song.song", "tempo 120\nbeats 4\nbars 2\nloudness -22\n"
                                        "instrument lead wave=triangle amp=0.4 release=0.05\n"
                                        "play lead : | C4:1 E4:1 G4:1 C5:1 | G4:2 E4:2 |\n");
    ASSERT_EQ(song.status, 0);
    EXPECT_NEAR(meter::integrated(song.samples), -22.0, 0.05);
}

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Every volume the game's code plays each sound at, read from its calls.
std::map<std::string, std::set<int>> volumesInTheCode() {
    std::map<std::string, std::set<int>> found;
    const std::regex call(
        R"re(\b(play|playVoice|playLooped)\(\s*(sfx\.(\w+)|game\.toolSound|game\.currentMusic)\s*(,\s*(\d+)\s*)?\))re");
    const std::regex music(R"re(sfx\.(\w+Loop)\b)re"), musicVolume(R"re(musicVolume\s*=\s*(\d+)\s*;)re");
    const std::regex tool(R"re(sfx\.\w+Loop\s*,\s*sfx\.(\w+))re"); // a level look: its music, then its tool's sound
    std::set<std::string> tools;
    std::vector<std::string> texts;
    for (const char* folder : {"shell", "dialogs", "levels", "play", "presentation", "records"})
        for (const auto& e : fs::recursive_directory_iterator(fs::path(SW_SOURCE_DIR) / folder))
            if (e.path().extension() == ".cpp") texts.push_back(readAll(e.path()));
    for (const std::string& text : texts)
        for (auto it = std::sregex_iterator(text.begin(), text.end(), tool); it != std::sregex_iterator(); ++it)
            tools.insert((*it)[1].str());
    for (const std::string& text : texts) {
        std::set<int> musicVolumes;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), musicVolume); it != std::sregex_iterator(); ++it)
            musicVolumes.insert(std::stoi((*it)[1].str()));
        for (auto it = std::sregex_iterator(text.begin(), text.end(), call); it != std::sregex_iterator(); ++it) {
            const std::smatch& m = *it;
            const int volume = m[5].matched ? std::stoi(m[5].str()) : 100;
            if (m[3].matched)
                found[m[3].str()].insert(volume);
            else if (m[2].str() == "game.toolSound")
                for (const std::string& t : tools) found[t].insert(volume);
        }
        // The music plays at the volume set beside its choice.
        for (auto it = std::sregex_iterator(text.begin(), text.end(), music); it != std::sregex_iterator(); ++it)
            for (int v : musicVolumes) found[(*it)[1].str()].insert(v);
    }
    return found;
}

TEST(SoundMix, TheTableHoldsTheVolumesTheGamePlaysAt) {
    std::map<std::string, std::set<int>> table;
    for (const mix::Sound& s : mix::sounds)
        for (int v : s.volumes)
            if (v > 0) table[s.name].insert(v);
    const std::map<std::string, std::set<int>> code = volumesInTheCode();
    EXPECT_EQ(table, code);
    EXPECT_EQ(table.size(), 33u);
}

class SoundMixFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        for (const mix::Sound& s : mix::sounds)
            files[s.name] = meter::readWav(std::string(SW_RUN_DIR) + "/SOUNDS/" + s.name + ".wav");
    }
    static double gain(const mix::Sound& s) { return std::max(s.volumes[0], s.volumes[1]) / 100.0; }
    static const mix::Sound& sound(std::string_view name) {
        for (const mix::Sound& s : mix::sounds)
            if (name == s.name) return s;
        ADD_FAILURE() << "no sound " << name;
        return mix::sounds[0];
    }
    // The loudest any loop gets at its volume.
    static double musicPeak() {
        double peak = 0;
        for (const mix::Sound& s : mix::sounds)
            if (s.loop()) peak = std::max(peak, meter::samplePeak(files[s.name]) * gain(s));
        return peak;
    }
    static std::map<std::string, std::vector<double>> files;
};

std::map<std::string, std::vector<double>> SoundMixFiles::files;

TEST_F(SoundMixFiles, EverySoundIsHeardInItsGroupsBandAndStaysClean) {
    for (const mix::Sound& s : mix::sounds) {
        SCOPED_TRACE(s.name);
        const std::vector<double>& x = files[s.name];
        ASSERT_FALSE(x.empty()) << "not a 16-bit mono 44.1 kHz WAV";
        const mix::Band& band = mix::bandOf(s.group);
        const double loudness = s.loop() ? meter::integrated(x) : meter::momentaryMax(x);
        for (int v : s.volumes) {
            if (v == 0) continue;
            EXPECT_NEAR(loudness + meter::volumeDb(v), band.target, band.tolerance)
                << "heard at volume " << v << " outside the " << band.name << " band";
        }
        EXPECT_LE(meter::toDb(meter::truePeak(x, s.loop())), -1.0) << "true peak";
        EXPECT_LT(std::fabs(meter::mean(x)), 0.002) << "DC";
        const meter::Bands b = meter::bands(x);
        EXPECT_LT(b.below20, 0.01) << "energy below 20 Hz";
        EXPECT_LT(b.above8k, 0.25) << "hiss above 8 kHz";
        EXPECT_LT(b.above12k, 0.10) << "hiss above 12 kHz";
        EXPECT_LE(meter::speakerLoss(x, s.loop()), 3.0) << "lost on a small speaker";
    }
}

TEST_F(SoundMixFiles, SoundsStartedTogetherStayUnderFullScaleOverTheMusic) {
    const double music = musicPeak();
    ASSERT_GT(music, 0.0);
    // The game starts each set in one frame, so they begin on one sample;
    // the music may be anywhere, so its peak counts in full.
    for (const auto& set : mix::together) {
        std::vector<double> sum;
        std::string names;
        for (std::string_view name : set) {
            if (name.empty()) continue;
            const mix::Sound& s = sound(name);
            const std::vector<double>& x = files[s.name];
            if (sum.size() < x.size()) sum.resize(x.size(), 0.0);
            for (size_t i = 0; i < x.size(); ++i) sum[i] += x[i] * gain(s);
            names += ' ';
            names += name;
        }
        EXPECT_LT(meter::samplePeak(sum) + music, 1.0) << names;
    }
    for (const mix::Sound& s : mix::sounds) {
        if (s.loop()) continue;
        EXPECT_LT(meter::samplePeak(files[s.name]) * gain(s) + music, 1.0) << s.name << " over the music";
    }
}

} // namespace

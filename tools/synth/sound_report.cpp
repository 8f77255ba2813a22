// sound-report SOUNDS_DIR: every sound measured as the game plays it, and the
// peaks of the sounds the game starts together.
#include "tools/synth/sound_meter.h"
#include "tools/synth/sound_mix.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

using namespace sw;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: sound-report SOUNDS_DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::map<std::string, std::vector<double>> wav;
    std::printf("%-12s %-14s %6s %6s %7s %7s %6s %5s %5s %5s %5s %6s\n", "sound", "group", "file", "heard", "band",
                "dBTP", "DC", "<20", "<100", ">8k", ">12k", "spkr");
    for (const mix::Sound& s : mix::sounds) {
        std::vector<double> x = meter::readWav(dir + "/" + s.name + ".wav");
        if (x.empty()) {
            std::fprintf(stderr, "sound-report: %s/%s.wav: not a 16-bit mono 44.1 kHz WAV\n", dir.c_str(), s.name);
            return 1;
        }
        const double file = s.loop() ? meter::integrated(x) : meter::momentaryMax(x);
        const double heard = file + meter::volumeDb(s.volumes[0]);
        const mix::Band& b = mix::bandOf(s.group);
        const meter::Bands e = meter::bands(x);
        std::printf("%-12s %-14s %6.1f %6.1f %+7.1f %7.1f %6.3f %4.0f%% %4.0f%% %4.0f%% %4.0f%% %6.1f\n", s.name,
                    b.name, file, heard, heard - b.target, meter::toDb(meter::truePeak(x, s.loop())), meter::mean(x),
                    100 * e.below20, 100 * e.below100, 100 * e.above8k, 100 * e.above12k,
                    meter::speakerLoss(x, s.loop()));
        wav[s.name] = std::move(x);
    }
    double music = 0;
    for (const mix::Sound& s : mix::sounds)
        if (s.loop()) music = std::max(music, meter::samplePeak(wav[s.name]) * s.volumes[0] / 100.0);
    auto gain = [](const mix::Sound& s) { return std::max(s.volumes[0], s.volumes[1]) / 100.0; };
    std::printf("\nmusic peak at its volume: %.1f dBFS\n", meter::toDb(music));
    for (const auto& set : mix::together) {
        std::vector<double> sum;
        std::string names;
        for (std::string_view n : set) {
            if (n.empty()) continue;
            for (const mix::Sound& s : mix::sounds) {
                if (n != s.name) continue;
                const std::vector<double>& x = wav[s.name];
                if (sum.size() < x.size()) sum.resize(x.size(), 0.0);
                for (size_t i = 0; i < x.size(); ++i) sum[i] += x[i] * gain(s);
            }
            names += (names.empty() ? "" : " + ") + std::string(n);
        }
        const double alone = meter::samplePeak(sum);
        std::printf("%-32s %6.1f dBFS, over the music %6.1f dBFS\n", names.c_str(), meter::toDb(alone),
                    meter::toDb(alone + music));
    }
    double worst = 0;
    std::string worstName;
    for (const mix::Sound& s : mix::sounds) {
        if (s.loop()) continue;
        const double p = meter::samplePeak(wav[s.name]) * gain(s);
        if (p > worst) worst = p, worstName = s.name;
    }
    std::printf("%-32s %6.1f dBFS, over the music %6.1f dBFS\n", ("loudest effect (" + worstName + ")").c_str(),
                meter::toDb(worst), meter::toDb(worst + music));
    return 0;
}

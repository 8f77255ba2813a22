// Measures a sound as a listener hears it: K-weighted loudness, true peak,
// DC and where its energy lies. Samples are mono, 44.1 kHz, full scale 1.0.
#pragma once

#include <string>
#include <vector>

namespace sw::meter {

constexpr int rate = 44100;

// The loudness weighting: a high shelf for the head's effect and a low cut.
// A loop is filtered as if it had been playing round already, so its start
// carries the filters' settled state.
std::vector<double> kWeighted(const std::vector<double>& x, bool cyclic);

// An effect's loudness: the loudest 400 ms window, in LUFS; a sound shorter
// than the window is measured as if silence surrounded it.
double momentaryMax(const std::vector<double>& x);

// A loop's loudness over the whole of it, in LUFS, with the absolute
// (-70 LUFS) and relative (-10 LU) gates, its 400 ms blocks running round
// the seam.
double integrated(const std::vector<double>& x);

// The largest magnitude between samples too, by 4x oversampling.
double truePeak(const std::vector<double>& x, bool cyclic);
double samplePeak(const std::vector<double>& x);
double mean(const std::vector<double>& x);

// Shares of the signal's energy in each range, 0..1.
struct Bands {
    double below20 = 0, below100 = 0, above8k = 0, above12k = 0;
};
Bands bands(const std::vector<double>& x);

// A second-order Butterworth high-pass at hz, run order/2 times (order even).
std::vector<double> highPass(const std::vector<double>& x, double hz, int order, bool cyclic);

// The loudness a small speaker takes away, in LU: one that gives out below
// about 200 Hz at 24 dB an octave.
double speakerLoss(const std::vector<double>& x, bool loop);

// A 16-bit mono PCM file at this rate; empty when it is anything else.
std::vector<double> readWav(const std::string& path);

double toDb(double linear);
// The attenuation of a volume 1..100 as the mixer applies it, in dB.
double volumeDb(int volume);

} // namespace sw::meter

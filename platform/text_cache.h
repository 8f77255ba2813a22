// The rendered texts a platform keeps, most recently used first: a frame
// draws the same few strings again and again, and rendering one costs far
// more than copying it.
#pragma once
#include "platform/platform.h"

#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace sw {

// A text's coverage, one byte of alpha per pixel.
struct TextImage {
    int width = 0, height = 0;
    std::vector<uint8_t> alpha;
};

class TextCache {
public:
    static constexpr size_t capacity = 256;

    // The cached image, now the most recent; null when it is not cached.
    const TextImage* find(Font f, const std::string& utf8) {
        const auto hit = index_.find(key(f, utf8));
        if (hit == index_.end()) return nullptr;
        entries_.splice(entries_.begin(), entries_, hit->second);
        return &hit->second->second;
    }
    // Keeps the image (dropping the least recent beyond the capacity).
    const TextImage* insert(Font f, const std::string& utf8, TextImage image) {
        std::string k = key(f, utf8);
        entries_.emplace_front(k, std::move(image));
        index_[std::move(k)] = entries_.begin();
        if (entries_.size() > capacity) {
            index_.erase(entries_.back().first);
            entries_.pop_back();
        }
        return &entries_.front().second;
    }
    void clear() {
        entries_.clear();
        index_.clear();
    }
    size_t bytes() const {
        size_t n = 0;
        for (const auto& [k, image] : entries_) n += k.size() + image.alpha.size();
        return n;
    }

private:
    static std::string key(Font f, const std::string& utf8) {
        std::string k(reinterpret_cast<const char*>(&f), sizeof f);
        k += utf8;
        return k;
    }
    std::list<std::pair<std::string, TextImage>> entries_;
    std::unordered_map<std::string, std::list<std::pair<std::string, TextImage>>::iterator> index_;
};

} // namespace sw

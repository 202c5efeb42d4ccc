// A PNG file that a snapshot wrote, read back pixel by pixel, and the contrast of what it shows.
#pragma once

#include "platform/win/Gdi.h"

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace testing_support {

class PngImage {
public:
    explicit PngImage(const std::string& path) {
        cairo_surface_t* image = cairo_image_surface_create_from_png(path.c_str());
        if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS) {
            cairo_surface_flush(image);
            width_ = cairo_image_surface_get_width(image);
            height_ = cairo_image_surface_get_height(image);
            int stride = cairo_image_surface_get_stride(image);
            const unsigned char* data = cairo_image_surface_get_data(image);
            pixels_.reserve(size_t(width_) * size_t(height_));
            for (int y = 0; y < height_; ++y)
                for (int x = 0; x < width_; ++x)
                    pixels_.push_back(reinterpret_cast<const uint32_t*>(data + y * stride)[x] & 0xFFFFFF);
        }
        cairo_surface_destroy(image);
    }
    bool valid() const { return !pixels_.empty(); }
    int width() const { return width_; }
    int height() const { return height_; }
    // The pixel as 0xRRGGBB; 0xFFFFFFFF outside the image.
    uint32_t at(int x, int y) const {
        if (x < 0 || y < 0 || x >= width_ || y >= height_)
            return 0xFFFFFFFFu;
        return pixels_[size_t(y) * size_t(width_) + size_t(x)];
    }
    // The brightness of a pixel, 0 (black) to 255 (white).
    int luminance(int x, int y) const {
        uint32_t p = at(x, y);
        return int((299 * ((p >> 16) & 0xFF) + 587 * ((p >> 8) & 0xFF) + 114 * (p & 0xFF)) / 1000);
    }
    bool operator==(const PngImage& other) const {
        return width_ == other.width_ && height_ == other.height_ && pixels_ == other.pixels_;
    }

private:
    int width_ = 0, height_ = 0;
    std::vector<uint32_t> pixels_;
};

// The contrast of two pixels (0xRRGGBB).
inline double contrast(uint32_t a, uint32_t b) {
    return win::contrastRatio(win::swapRedBlue(a), win::swapRedBlue(b));
}

struct Ink {
    uint32_t background = 0, ink = 0;
    double contrast() const { return testing_support::contrast(ink, background); }
};

// The most frequent colour of the area as its background, and the colour that stands out most from it
// as its ink (a text's or a mark's).
inline Ink inkIn(const PngImage& image, int left, int top, int right, int bottom) {
    std::map<uint32_t, int> counts;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            ++counts[image.at(x, y)];
    Ink found;
    found.background = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                           return a.second < b.second;
                       })->first;
    double best = 0;
    for (auto [colour, count] : counts)
        if (double c = contrast(colour, found.background); c > best) {
            best = c;
            found.ink = colour;
        }
    return found;
}

// The snapshots of one run, by name, in a folder of the test.
struct Shots {
    std::filesystem::path folder;
    std::string path(const std::string& name) const { return (folder / (name + ".png")).string(); }
    PngImage operator[](const std::string& name) const { return PngImage(path(name)); }
};

} // namespace testing_support

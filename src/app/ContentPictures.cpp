#include "app/ContentPictures.h"

#include "platform/FileSystem.h"
#include "platform/Png.h"

#include <cstdlib>

namespace sw {

std::optional<PicturePrint> PrintOfPng(std::span<const uint8_t> png) {
    auto tex = DecodePng(png);
    if (!tex) return std::nullopt;
    const int w = tex->width(), h = tex->height(), n = PicturePrint::kGrid;
    const uint8_t* px = tex->Data();
    PicturePrint print;
    for (int gy = 0; gy < n; ++gy)
        for (int gx = 0; gx < n; ++gx) {
            // Box average of the cell; a picture smaller than the grid repeats its pixels.
            int x0 = gx * w / n, x1 = std::max(x0 + 1, (gx + 1) * w / n);
            int y0 = gy * h / n, y1 = std::max(y0 + 1, (gy + 1) * h / n);
            double sum[3] = {0, 0, 0};
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) {
                    const uint8_t* p =
                        px + (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4;
                    double a = p[3] / 255.0;
                    for (int c = 0; c < 3; ++c)
                        sum[c] += p[c] * a + 255.0 * (1.0 - a);
                }
            double count = static_cast<double>((x1 - x0) * (y1 - y0));
            for (int c = 0; c < 3; ++c)
                print.rgb[static_cast<size_t>((gy * n + gx) * 3 + c)] =
                    static_cast<uint8_t>(sum[c] / count + 0.5);
        }
    return print;
}

bool SamePicture(const PicturePrint& a, const PicturePrint& b) {
    // Rescaling and palette quantising move a cell's average by a few steps; two different
    // pictures differ by tens of steps over the grid.
    long total = 0;
    for (size_t i = 0; i < a.rgb.size(); ++i)
        total += std::abs(static_cast<int>(a.rgb[i]) - static_cast<int>(b.rgb[i]));
    return total < static_cast<long>(a.rgb.size()) * 3;
}

namespace {
std::optional<PicturePrint> PrintOfFile(const std::string& path) {
    auto bytes = ReadWholeFile(path);
    if (!bytes) return std::nullopt;
    return PrintOfPng({reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()});
}
} // namespace

void CheckPictures(const Assets& assets, std::vector<std::string>& faults) {
    struct Level {
        std::string path;
        PicturePrint print;
    };
    std::vector<Level> levels;
    for (const PackInfo& p : assets.Packs())
        for (const auto& pic : p.picturePaths) {
            if (!FileExists(assets.Path(pic))) continue; // reported with the pack
            auto print = PrintOfFile(assets.Path(pic));
            if (print)
                levels.push_back({pic, *print});
            else
                faults.push_back("pack " + std::to_string(p.id) + ": picture " + pic + " is not a PNG");
        }
    for (const PackInfo& p : assets.Packs()) {
        if (p.imagePath.empty() || !FileExists(assets.Path(p.imagePath))) continue;
        std::string where = "pack " + std::to_string(p.id);
        auto tile = PrintOfFile(assets.Path(p.imagePath));
        if (!tile) {
            faults.push_back(where + ": tile picture " + p.imagePath + " is not a PNG");
            continue;
        }
        for (const Level& l : levels)
            if (SamePicture(*tile, l.print)) {
                faults.push_back(where + ": tile picture " + p.imagePath + " shows level picture " + l.path);
                break;
            }
    }
}

} // namespace sw

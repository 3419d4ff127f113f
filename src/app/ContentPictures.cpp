/*
 * Finds pack tiles that give away a level's picture by comparing small colour prints instead of
 * files. PrintOfPng decodes a PNG, averages it to a square thumb over white, and averages centred
 * crops of that thumb into coarse grids. SamePicture then looks for a pair of crops whose colours
 * nearly agree. CheckPictures collects the prints of the level pictures of all packs first,
 * because a tile may match a level of any pack, and then tests each tile against them.
 */
#include "app/ContentPictures.h"

#include "platform/FileSystem.h"
#include "platform/Png.h"

#include <algorithm>
#include <cmath>

namespace sw {

namespace {
constexpr int kThumb = 96; // the picture is first reduced to this many cells a side
// Crop edges in thumb cells, from the emoji's inner part to the whole picture.
constexpr std::array<int, PicturePrint::kCrops> kCropSizes = {58, 62, 66, 70, 74, 78, 82, 86, 90, 96};
} // namespace

std::optional<PicturePrint> PrintOfPng(std::span<const uint8_t> png) {
    auto tex = DecodePng(png);
    if (!tex) return std::nullopt;
    const int w = tex->width(), h = tex->height(), n = kThumb;
    const uint8_t* px = tex->Data();
    // Box average of each cell over white; a picture smaller than the thumb repeats its pixels.
    std::vector<float> thumb(static_cast<size_t>(n * n * 3));
    for (int gy = 0; gy < n; ++gy)
        for (int gx = 0; gx < n; ++gx) {
            // At a width of 960 each cell covers 10 pixels. At 48, cells 0 and 1 both cover pixel
            // 0, because the max keeps every cell at least one pixel wide and so the count below
            // is never zero.
            int x0 = gx * w / n, x1 = std::max(x0 + 1, (gx + 1) * w / n);
            int y0 = gy * h / n, y1 = std::max(y0 + 1, (gy + 1) * h / n);
            double sum[3] = {0, 0, 0};
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) {
                    const uint8_t* p =
                        px + (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4;
                    // The alpha weights the pixel against white: a fully transparent pixel counts
                    // as 255 in each channel, whatever colour is stored under it.
                    double a = p[3] / 255.0;
                    for (int c = 0; c < 3; ++c)
                        sum[c] += p[c] * a + 255.0 * (1.0 - a);
                }
            double count = static_cast<double>((x1 - x0) * (y1 - y0));
            for (int c = 0; c < 3; ++c)
                thumb[static_cast<size_t>((gy * n + gx) * 3 + c)] = static_cast<float>(sum[c] / count);
        }
    PicturePrint print;
    const int g = PicturePrint::kGrid;
    for (size_t k = 0; k < kCropSizes.size(); ++k) {
        // The crop sizes and the thumb side are all even, so the margin is exact: size 58 leaves
        // 19 cells on each side. An odd size would sit off centre.
        const int size = kCropSizes[k], off = (n - size) / 2;
        for (int gy = 0; gy < g; ++gy)
            for (int gx = 0; gx < g; ++gx) {
                // Whole-number edges make neighbouring cells meet without gap or overlap. A crop
                // of 58 gives cells 7 or 8 thumb cells wide, and no crop is smaller than the grid,
                // so none is empty.
                int x0 = off + gx * size / g, x1 = off + (gx + 1) * size / g;
                int y0 = off + gy * size / g, y1 = off + (gy + 1) * size / g;
                double sum[3] = {0, 0, 0};
                for (int y = y0; y < y1; ++y)
                    for (int x = x0; x < x1; ++x)
                        for (int c = 0; c < 3; ++c)
                            sum[c] += thumb[static_cast<size_t>((y * n + x) * 3 + c)];
                double count = static_cast<double>((x1 - x0) * (y1 - y0));
                for (int c = 0; c < 3; ++c)
                    print.crops[k][static_cast<size_t>((gy * g + gx) * 3 + c)] =
                        static_cast<float>(sum[c] / count);
            }
    }
    return print;
}

bool SamePicture(const PicturePrint& a, const PicturePrint& b) {
    // Measured on the shipped art: a tile that shows a level's emoji framed a little differently
    // stays within 2.2 steps (of 255) per colour on average; different pictures, even two yellow
    // hands, are 9 or more apart.
    constexpr double kSame = 5.0;
    for (size_t i = 0; i < kCropSizes.size(); ++i)
        for (size_t j = 0; j < kCropSizes.size(); ++j) {
            // Crops 58 and 66 (0.88) are compared, while 58 and 70 (0.83) are skipped as too
            // different in size.
            const double ratio = static_cast<double>(kCropSizes[i]) / kCropSizes[j];
            if (ratio < 0.85 || ratio > 1.18) continue;
            double total = 0;
            for (size_t c = 0; c < a.crops[i].size(); ++c)
                total += std::abs(a.crops[i][c] - b.crops[j][c]);
            // The mean runs over 8 * 8 * 3 = 192 values, so a total below 960 counts as the same
            // picture. One matching pair of crops is enough.
            if (total / static_cast<double>(a.crops[i].size()) < kSame) return true;
        }
    return false;
}

namespace {
// A file that cannot be read and data that cannot be decoded both come back as nullopt.
std::optional<PicturePrint> PrintOfFile(const std::string& path) {
    auto bytes = ReadWholeFile(path);
    if (!bytes) return std::nullopt;
    // The span only views the bytes, which stay alive in this function until the print is made.
    return PrintOfPng({reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()});
}
} // namespace

void CheckPictures(const Assets& assets, std::vector<std::string>& faults) {
    struct Level {
        std::string path;
        PicturePrint print;
    };
    // Holds the decodable level pictures only; the others add a fault and take no part in the tile
    // comparison.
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
        // Packs without a tile, or whose tile file does not exist, are passed over here without a
        // fault.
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
                // One fault per tile is enough, so the search stops at the first level picture
                // that matches.
                break;
            }
    }
}

} // namespace sw

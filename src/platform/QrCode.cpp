/*
 * Turns a text into a grid of dark and light modules. Encode picks the version, packs the bytes
 * into a bit stream, adds error correction per block and interleaves the result for the
 * constructor. The constructor draws the fixed patterns first, because function_ then tells
 * DrawCodewords and ApplyMask which modules to leave alone. Last it tries the eight masks and
 * keeps the one with the lowest penalty.
 */
#include "platform/QrCode.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace sw {

namespace {

// Level M's error correction codewords per block and number of blocks, by version (index 0 unused).
constexpr std::array<int, 41> kEccPerBlock = {-1, 10, 16, 26, 18, 24, 16, 18, 22, 22, 26, 30, 22, 22,
                                              24, 24, 28, 28, 26, 26, 26, 26, 28, 28, 28, 28, 28, 28,
                                              28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28};
constexpr std::array<int, 41> kBlocks = {-1, 1,  1,  1,  2,  2,  4,  4,  4,  5,  5,  5,  8,  9,
                                         9,  10, 10, 11, 13, 14, 16, 17, 17, 18, 20, 21, 23, 25,
                                         26, 28, 29, 31, 33, 35, 37, 38, 40, 43, 45, 47, 49};
constexpr int kFormatLevelM = 0; // the two error-correction bits of the format word for level M

// Modules left for data and error correction once the fixed patterns are taken off. Version 1
// gives (16 + 128) * 1 + 64 = 208, which is 26 codewords; version 2 gives 384 - 25 = 359, which is
// 44 codewords and 7 spare modules.
int RawDataModules(int version) {
    int result = (16 * version + 128) * version + 64;
    if (version >= 2) {
        const int align = version / 7 + 2;
        result -= (25 * align - 10) * align - 55;
        // Two copies of the 18-bit version information, present from version 7 on.
        if (version >= 7) result -= 36;
    }
    return result;
}

// Version 1 has 26 - 10 * 1 = 16 data codewords. The division drops the spare modules.
int DataCodewords(int version) {
    return RawDataModules(version) / 8 - kEccPerBlock[version] * kBlocks[version];
}

// GF(2^8) with the QR code's polynomial x^8 + x^4 + x^3 + x^2 + 1.
std::uint8_t GfMultiply(std::uint8_t x, std::uint8_t y) {
    int z = 0;
    // Takes y from its top bit down: z is doubled, reduced by 0x11D when a bit leaves the byte,
    // and x is added where y has a one. 0x80 times 2 becomes 0x100 ^ 0x11D = 0x1D.
    for (int i = 7; i >= 0; --i) {
        z = (z << 1) ^ ((z >> 7) * 0x11D);
        z ^= ((y >> i) & 1) * x;
    }
    return static_cast<std::uint8_t>(z);
}

// Multiplies out (x + 1)(x + 2)(x + 4)... with degree factors, highest power first and the leading
// 1 left out. Degree 2 gives {3, 2}, for x^2 + 3x + 2. The degree must be at least 1.
std::vector<std::uint8_t> RsDivisor(int degree) {
    std::vector<std::uint8_t> result(degree, 0);
    result.back() = 1;
    std::uint8_t root = 1;
    for (int i = 0; i < degree; ++i) {
        for (int j = 0; j < degree; ++j) {
            result[j] = GfMultiply(result[j], root);
            if (j + 1 < degree) result[j] ^= result[j + 1];
        }
        root = GfMultiply(root, 0x02);
    }
    return result;
}

// Polynomial long division with result as a shift register. The leading 1 missing from the divisor
// is made up for by dropping result[0], which would cancel itself. Returns as many bytes as the
// divisor has.
std::vector<std::uint8_t> RsRemainder(const std::vector<std::uint8_t>& data,
                                      const std::vector<std::uint8_t>& divisor) {
    std::vector<std::uint8_t> result(divisor.size(), 0);
    for (std::uint8_t b : data) {
        const std::uint8_t factor = b ^ result[0];
        result.erase(result.begin());
        result.push_back(0);
        for (std::size_t i = 0; i < result.size(); ++i)
            result[i] ^= GfMultiply(divisor[i], factor);
    }
    return result;
}

// Centre coordinates used on both axes, ascending. They are filled from the far end with an even
// step, so any uneven gap falls between the first two. Version 7 has count 3 and step 70 / 8 * 2 =
// 16, giving 6, 22, 38.
std::vector<int> AlignmentPositions(int version) {
    if (version == 1) return {};
    const int count = version / 7 + 2;
    const int step = (version * 8 + count * 3 + 5) / (count * 4 - 4) * 2;
    std::vector<int> result(count);
    result[0] = 6;
    for (int i = count - 1, pos = version * 4 + 17 - 7; i >= 1; --i, pos -= step)
        result[i] = pos;
    return result;
}

// True where the mask flips a module. x is the column and y the row; masks 1, 2 and 4 change if
// the two are swapped.
bool MaskBit(int mask, int x, int y) {
    switch (mask) {
    case 0:
        return (x + y) % 2 == 0;
    case 1:
        return y % 2 == 0;
    case 2:
        return x % 3 == 0;
    case 3:
        return (x + y) % 3 == 0;
    case 4:
        return (x / 3 + y / 2) % 2 == 0;
    case 5:
        return x * y % 2 + x * y % 3 == 0;
    case 6:
        return (x * y % 2 + x * y % 3) % 2 == 0;
    default:
        return ((x + y) % 2 + x * y % 3) % 2 == 0;
    }
}

struct BitBuffer {
    std::vector<bool> bits;
    void Append(std::uint32_t value, int count) {
        // Highest bit first, the order in which the symbol is read.
        for (int i = count - 1; i >= 0; --i)
            bits.push_back(((value >> i) & 1) != 0);
    }
};

} // namespace

std::optional<QrCode> QrCode::Encode(std::string_view text) {
    int version = 1;
    for (;; ++version) {
        if (version > 40) return std::nullopt;
        // The length field grows from 8 to 16 bits at version 10, so the size needed depends on
        // the version tried. 14 bytes need 4 + 8 + 112 = 124 bits and fit version 1's 128; 15
        // bytes need 132 and go to version 2.
        const int countBits = version <= 9 ? 8 : 16;
        if (4 + countBits + 8 * static_cast<long>(text.size()) <= DataCodewords(version) * 8L) break;
    }
    const int capacity = DataCodewords(version) * 8;
    BitBuffer bb;
    bb.Append(0x4, 4); // byte mode
    bb.Append(static_cast<std::uint32_t>(text.size()), version <= 9 ? 8 : 16);
    for (char c : text)
        bb.Append(static_cast<unsigned char>(c), 8);
    // Zero bits end the data: with 14 bytes in version 1, four of them fill the 124 bits up to
    // 128.
    bb.Append(0, std::min(4, capacity - static_cast<int>(bb.bits.size())));
    bb.Append(0, (8 - static_cast<int>(bb.bits.size() % 8)) % 8);
    // Fills the rest with 0xEC and 0x11 in turn; the xor switches between the two.
    for (std::uint8_t pad = 0xEC; static_cast<int>(bb.bits.size()) < capacity; pad ^= 0xEC ^ 0x11)
        bb.Append(pad, 8);
    std::vector<std::uint8_t> data(bb.bits.size() / 8, 0);
    for (std::size_t i = 0; i < bb.bits.size(); ++i)
        data[i >> 3] |= bb.bits[i] << (7 - (i & 7));

    // Split into blocks, add each block's error correction, and interleave.
    const int blocks = kBlocks[version];
    const int ecc = kEccPerBlock[version];
    const int raw = RawDataModules(version) / 8;
    // The blocks differ by at most one data byte, short ones first. Version 8 has 242 codewords in
    // 4 blocks: 242 % 4 = 2, so two blocks hold 60 - 22 = 38 data bytes and two hold 39.
    const int shortBlocks = blocks - raw % blocks;
    const int shortLen = raw / blocks;
    const auto divisor = RsDivisor(ecc);
    std::vector<std::vector<std::uint8_t>> split;
    for (int i = 0, k = 0; i < blocks; ++i) {
        const int dataLen = shortLen - ecc + (i < shortBlocks ? 0 : 1);
        std::vector<std::uint8_t> block(data.begin() + k, data.begin() + k + dataLen);
        k += dataLen;
        const auto rem = RsRemainder(block, divisor);
        if (i < shortBlocks) block.push_back(0); // a place holder, skipped when interleaving
        block.insert(block.end(), rem.begin(), rem.end());
        split.push_back(std::move(block));
    }
    std::vector<std::uint8_t> out;
    // Takes the first byte of every block, then the second, and so on. Column shortLen - ecc (38
    // in version 8) is the place holder of the short blocks, so just the long blocks give a byte
    // there.
    for (int i = 0; i < static_cast<int>(split[0].size()); ++i)
        for (int j = 0; j < blocks; ++j)
            if (i != shortLen - ecc || j >= shortBlocks) out.push_back(split[j][i]);
    return QrCode(version, std::move(out));
}

// size_ is declared before the two grids, so it is already set when they are sized from it.
QrCode::QrCode(int version, std::vector<std::uint8_t> codewords)
    : version_(version), size_(version * 4 + 17), modules_(size_ * size_, 0), function_(size_ * size_, 0) {
    DrawFunctionPatterns();
    DrawCodewords(codewords);
    // The mask with the lowest penalty, as a reader scans best.
    int best = 0;
    long bestPenalty = -1;
    for (int mask = 0; mask < 8; ++mask) {
        ApplyMask(mask);
        // Drawn before scoring, since the format bits name the mask and count in the penalty too.
        DrawFormatBits(mask);
        const long p = Penalty();
        // On a tie the lower mask number stays.
        if (bestPenalty < 0 || p < bestPenalty) best = mask, bestPenalty = p;
        ApplyMask(mask); // masking twice undoes it
    }
    ApplyMask(best);
    DrawFormatBits(best);
}

bool QrCode::Dark(int x, int y) const {
    if (x < 0 || y < 0 || x >= size_ || y >= size_) return false;
    return modules_[y * size_ + x] != 0;
}

// Does not check the range, so callers must stay inside the grid. Passing function as false leaves
// an earlier mark in place.
void QrCode::Set(int x, int y, bool dark, bool function) {
    modules_[y * size_ + x] = dark;
    if (function) function_[y * size_ + x] = 1;
}

void QrCode::DrawFunctionPatterns() {
    // The timing lines run the whole length here; the finders drawn next overwrite their ends.
    for (int i = 0; i < size_; ++i) {
        Set(6, i, i % 2 == 0);
        Set(i, 6, i % 2 == 0);
    }
    DrawFinder(3, 3);
    DrawFinder(size_ - 4, 3);
    DrawFinder(3, size_ - 4);
    const auto align = AlignmentPositions(version_);
    const int n = static_cast<int>(align.size());
    // Every pair of positions gets a pattern except the three corners that hold finders.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            if (!((i == 0 && j == 0) || (i == 0 && j == n - 1) || (i == n - 1 && j == 0)))
                DrawAlignment(align[i], align[j]);
    DrawFormatBits(0); // reserves the format area; drawn again once the mask is chosen
    DrawVersion();
}

void QrCode::DrawFinder(int cx, int cy) {
    for (int dy = -4; dy <= 4; ++dy)
        for (int dx = -4; dx <= 4; ++dx) {
            // Rings by distance from the centre: 0 and 1 are the dark core, 2 is light, 3 is dark
            // and 4 is the light separator. Part of the separator falls outside the symbol, hence
            // the range test.
            const int dist = std::max(std::abs(dx), std::abs(dy));
            const int x = cx + dx, y = cy + dy;
            if (x >= 0 && x < size_ && y >= 0 && y < size_) Set(x, y, dist != 2 && dist != 4);
        }
}

void QrCode::DrawAlignment(int cx, int cy) {
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            Set(cx + dx, cy + dy, std::max(std::abs(dx), std::abs(dy)) != 1);
}

void QrCode::DrawFormatBits(int mask) {
    // Five data bits, then ten check bits from a division by 0x537. The final xor keeps the word
    // from being all zero: level M with mask 0 would be 0 and becomes 0x5412.
    const int data = kFormatLevelM << 3 | mask;
    int rem = data;
    for (int i = 0; i < 10; ++i)
        rem = (rem << 1) ^ ((rem >> 9) * 0x537);
    const int bits = (data << 10 | rem) ^ 0x5412;
    auto bit = [&](int i) { return ((bits >> i) & 1) != 0; };
    for (int i = 0; i <= 5; ++i)
        Set(8, i, bit(i));
    // The first copy bends around the top-left finder and steps over row 6 and column 6, which
    // belong to the timing lines.
    Set(8, 7, bit(6));
    Set(8, 8, bit(7));
    Set(7, 8, bit(8));
    for (int i = 9; i < 15; ++i)
        Set(14 - i, 8, bit(i));
    // The second copy is split: eight bits under the top-right finder, seven beside the
    // bottom-left one.
    for (int i = 0; i < 8; ++i)
        Set(size_ - 1 - i, 8, bit(i));
    for (int i = 8; i < 15; ++i)
        Set(8, size_ - 15 + i, bit(i));
    Set(8, size_ - 8, true); // the dark module
}

void QrCode::DrawVersion() {
    if (version_ < 7) return;
    // The 6-bit version is followed by 12 check bits from a division by 0x1F25; version 7 gives
    // 0x07C94.
    int rem = version_;
    for (int i = 0; i < 12; ++i)
        rem = (rem << 1) ^ ((rem >> 11) * 0x1F25);
    const long bits = static_cast<long>(version_) << 12 | rem;
    for (int i = 0; i < 18; ++i) {
        const bool dark = ((bits >> i) & 1) != 0;
        // A 3 x 6 block next to the top-right finder, and its mirror image next to the bottom-left
        // one.
        const int a = size_ - 11 + i % 3, b = i / 3;
        Set(a, b, dark);
        Set(b, a, dark);
    }
}

void QrCode::DrawCodewords(const std::vector<std::uint8_t>& codewords) {
    std::size_t i = 0;
    const std::size_t total = codewords.size() * 8;
    // Fills pairs of columns from the right edge, going up and down in turn.
    for (int right = size_ - 1; right >= 1; right -= 2) {
        if (right == 6) right = 5; // the vertical timing column is skipped
        for (int vert = 0; vert < size_; ++vert)
            for (int j = 0; j < 2; ++j) {
                const int x = right - j;
                // size_ - 1 is a multiple of 4, so the first pair runs upward. Moving from 6 to 5
                // keeps the alternation.
                const bool upward = ((right + 1) & 2) == 0;
                const int y = upward ? size_ - 1 - vert : vert;
                // Spare modules past the last codeword stay light until the mask is applied;
                // version 2 has 7 of them.
                if (!function_[y * size_ + x] && i < total) {
                    Set(x, y, ((codewords[i >> 3] >> (7 - (i & 7))) & 1) != 0, false);
                    ++i;
                }
            }
    }
}

void QrCode::ApplyMask(int mask) {
    for (int y = 0; y < size_; ++y)
        for (int x = 0; x < size_; ++x)
            if (!function_[y * size_ + x] && MaskBit(mask, x, y)) modules_[y * size_ + x] ^= 1;
}

// The standard's penalty: runs of five or more of one colour, 2x2 blocks, finder-like runs and the
// balance of dark and light.
long QrCode::Penalty() const {
    long result = 0;
    auto lineRuns = [&](bool rows) {
        for (int a = 0; a < size_; ++a) {
            int run = 0;
            bool colour = false;
            for (int b = 0; b < size_; ++b) {
                const bool d = rows ? Dark(b, a) : Dark(a, b);
                if (b > 0 && d == colour) {
                    ++run;
                    // A run of 5 costs 3 and each further module 1, so a run of 7 costs 5.
                    if (run == 5)
                        result += 3;
                    else if (run > 5)
                        ++result;
                } else {
                    colour = d;
                    run = 1;
                }
                // 1:1:3:1:1 dark-light pattern with four light modules on one side.
                if (b >= 10) {
                    // Compares the 11 modules ending at b, forwards for light modules after the
                    // pattern and backwards for light ones before it.
                    static constexpr bool kPattern[11] = {1, 0, 1, 1, 1, 0, 1, 0, 0, 0, 0};
                    bool fwd = true, back = true;
                    for (int k = 0; k < 11; ++k) {
                        const bool m = rows ? Dark(b - 10 + k, a) : Dark(a, b - 10 + k);
                        fwd = fwd && m == kPattern[k];
                        back = back && m == kPattern[10 - k];
                    }
                    if (fwd) result += 40;
                    if (back) result += 40;
                }
            }
        }
    };
    lineRuns(true);
    lineRuns(false);
    int dark = 0;
    for (int y = 0; y < size_; ++y)
        for (int x = 0; x < size_; ++x) {
            dark += Dark(x, y);
            // The squares overlap: a 3 x 3 area of one colour holds four of them and costs 12.
            if (x + 1 < size_ && y + 1 < size_) {
                const bool c = Dark(x, y);
                if (c == Dark(x + 1, y) && c == Dark(x, y + 1) && c == Dark(x + 1, y + 1)) result += 3;
            }
        }
    const long total = static_cast<long>(size_) * size_;
    // Counts steps of 5% away from half dark, rounded up, less one. With 441 modules, 240 dark
    // give (390 + 440) / 441 - 1 = 0, and 250 dark give (590 + 440) / 441 - 1 = 1, which costs 10.
    const long k = (std::abs(dark * 20L - total * 10L) + total - 1) / total - 1;
    result += std::max(0L, k) * 10;
    return result;
}

} // namespace sw

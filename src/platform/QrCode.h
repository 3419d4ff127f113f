#pragma once
// QR codes (ISO/IEC 18004, model 2) for short texts such as a link: byte mode, error correction
// level M (15% of the symbol can be lost), the smallest version 1..40 that holds the text. Pure
// computation, the same on every shell; drawing the modules is the caller's.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace sw {

class QrCode {
  public:
    // nullopt when the text is longer than the largest symbol holds (2,331 bytes at level M).
    static std::optional<QrCode> Encode(std::string_view text);

    int Size() const { return size_; } // modules per side, 21..177 (a quiet zone of 4 is the caller's)
    int Version() const { return version_; }
    bool Dark(int x, int y) const; // x to the right, y down from the top-left corner; outside: light

  private:
    QrCode(int version, std::vector<std::uint8_t> dataAndEcc);

    void DrawFunctionPatterns();
    void DrawFinder(int cx, int cy);
    void DrawAlignment(int cx, int cy);
    void DrawFormatBits(int mask);
    void DrawVersion();
    void DrawCodewords(const std::vector<std::uint8_t>& codewords);
    void ApplyMask(int mask);
    long Penalty() const;
    void Set(int x, int y, bool dark, bool function = true);

    int version_;
    int size_;
    std::vector<std::uint8_t> modules_;  // size_ x size_, 1 = dark
    std::vector<std::uint8_t> function_; // modules that are not data (finders, timing, format...)
};

} // namespace sw

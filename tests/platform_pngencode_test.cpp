/*
 * Encodes pixels and palettes with encode_png and reads the resulting bytes back with the tests'
 * own PNG reader. The round trip covers several palette sizes and compares sizes, indices and
 * colours. The failure test feeds in input that must be refused and checks the returned bytes, the
 * error text and standard error together.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/screen/pngencode.hpp"
#include "tests/support/pngread.hpp"
#include "tests/support/tempdir.hpp"

namespace {

using platform::PngEffort;
using platform::Rgb;

// Decodes bytes through a file, as the tests' reader takes one.
std::optional<testsupport::PngImage> decode(const std::vector<std::uint8_t>& bytes)
{
    testsupport::TempDir dir;
    const auto path = dir.path() / "p.png";
    testsupport::write_file(path, std::string(bytes.begin(), bytes.end()));
    return testsupport::read_png(path.string());
}

// Palettes of 2, 3, 16 and 200 colours (bit depths 1, 2, 4 and 8), both
// efforts: the index of every pixel is its colour number and the colours
// are the palette's.
TEST(PngEncode, IndexIsTheColourNumberAtEveryDepth)
{
    for (const std::size_t colours : {2u, 3u, 16u, 200u})
        for (const PngEffort effort : {PngEffort::thorough, PngEffort::standard, PngEffort::fast}) {
            SCOPED_TRACE(colours);
            std::vector<Rgb> palette;
            // Red alone makes each entry distinct, so a swapped index cannot pass unseen. Blue
            // wraps past 255: entry 37 gives 259, stored as 3.
            for (std::size_t i = 0; i < colours; ++i)
                palette.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                                   static_cast<std::uint8_t>(i * 7)});
            // At depth 1 a row of 37 pixels fills four bytes and five bits of a fifth; at depth 4
            // it ends halfway through its nineteenth byte.
            constexpr int width = 37, height = 5; // rows that end inside a byte
            std::vector<std::uint8_t> pixels(width * height);
            // i / width is the row number, which shifts the pattern by one from row to row. With
            // 16 colours, pixel 40 lies in row 1 and gets (440 + 1) % 16 = 9.
            for (std::size_t i = 0; i < pixels.size(); ++i)
                pixels[i] = static_cast<std::uint8_t>((i * 11 + i / width) % colours);
            std::string error;
            const auto png = platform::encode_png(width, height, palette, pixels, effort, &error);
            ASSERT_FALSE(png.empty()) << error;
            const auto image = decode(png);
            ASSERT_TRUE(image);
            EXPECT_EQ(image->width, width);
            EXPECT_EQ(image->height, height);
            ASSERT_TRUE(image->indexed);
            for (std::size_t i = 0; i < pixels.size(); ++i) {
                ASSERT_EQ(image->index[i], pixels[i]) << "pixel " << i;
                const Rgb c = palette[pixels[i]];
                ASSERT_EQ(image->rgb[i], (std::array<std::uint8_t, 3>{c.r, c.g, c.b})) << "pixel " << i;
            }
        }
}

// Every refusal is one line of ours, and nothing reaches standard error,
// libpng's own complaints included (a width past its limit).
TEST(PngEncode, FailuresAreOneLineAndSilent)
{
    const std::vector<Rgb> two{{0, 0, 0}, {255, 255, 255}};
    // One pixel more than libpng's default width limit of 1,000,000. The count matches a 1000001x1
    // image, so the refusal is not about missing pixels.
    const std::vector<std::uint8_t> wide(1000001, 0);
    // Here says is a piece of text that the error must contain. 4x2 needs eight pixels and gets
    // seven; in {1, 2} the second pixel, number 1, names colour 2 of a palette that ends at 1.
    struct Case {
        const char* what;
        int width, height;
        std::vector<Rgb> palette;
        std::vector<std::uint8_t> pixels;
        const char* says;
    } cases[] = {
        {"too few pixels", 4, 2, two, std::vector<std::uint8_t>(7, 0), "4x2"},
        {"a pixel beyond the palette", 2, 1, two, {1, 2}, "pixel 1 is colour 2"},
        {"no palette", 1, 1, {}, {0}, "palette"},
        {"a width libpng refuses", 1000001, 1, two, wide, "cannot encode the PNG: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        testing::internal::CaptureStderr();
        const auto png = platform::encode_png(c.width, c.height, c.palette, c.pixels, PngEffort::standard, &error);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_TRUE(png.empty());
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        // The message must be longer than the bare prefix, so a reason has to follow it.
        EXPECT_GT(error.size(), std::string("cannot encode the PNG: ").size()) << error;
    }
}

} // namespace

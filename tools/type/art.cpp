/*
 * Gathers rows of cells in kept_, paints them into the framebuffer and passes the result to the
 * screen files, as single screens or as one tall PNG. Rows come through add in text order, then
 * finish adds those of the last screen and writes what is left. A full screen is held until
 * another row arrives, because the files are told with each screen whether it is the last.
 */
#include "tools/type/art.hpp"

#include <algorithm>
#include <cstring>

#include "platform/screen/framebuffer.hpp"
#include "platform/screen/graphics.hpp"
#include "platform/screen/pngencode.hpp"

namespace typetool {

namespace {

// Cuts trailing spaces and NULs in any mixture; a field of nothing but padding gives an empty
// string. The set's length is spelled out because a plain literal would end at its NUL.
std::string field(std::string_view record, std::size_t offset, std::size_t size)
{
    std::string_view text = record.substr(offset, size);
    const std::size_t end = text.find_last_not_of(std::string_view(" \0", 2));
    return std::string(end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1));
}

} // namespace

std::optional<Sauce> read_sauce(std::string_view bytes)
{
    if (bytes.size() < sauce_bytes)
        return std::nullopt;
    const std::string_view record = bytes.substr(bytes.size() - sauce_bytes);
    if (record.substr(0, 5) != "SAUCE")
        return std::nullopt;
    Sauce sauce;
    sauce.title = field(record, 7, 35);
    sauce.author = field(record, 42, 20);
    sauce.group = field(record, 62, 20);
    const auto data_type = static_cast<unsigned char>(record[94]);
    // Unsigned, because where char is signed a byte of 0x80 or more would be negative and pass the
    // test for at most 2 below.
    const auto file_type = static_cast<unsigned char>(record[95]);
    const auto flags = static_cast<unsigned char>(record[105]);
    sauce.ice = data_type == 1 && file_type <= 2 && (flags & 1) != 0;
    return sauce;
}

ArtPictures::ArtPictures(const ansi::Look& look, bool screens, int columns, int rows_per_screen, ScreenFiles& files)
    : look_(look), screens_(screens), columns_(columns), rows_per_screen_(rows_per_screen), files_(files)
{
}

// Paints count kept rows from the top of a cleared framebuffer, wherever first lies in kept_. Each
// row must be painted only once, as its boxes are added to the total here.
void ArtPictures::paint_band(std::size_t first, std::size_t count)
{
    const int height = ansi::grid_of(look_.dots).cell_height;
    cleardevice();
    for (std::size_t r = 0; r < count; ++r) {
        const std::span<const ansi::Cell> row(kept_.data() + (first + r) * static_cast<std::size_t>(columns_),
                                              static_cast<std::size_t>(columns_));
        const ansi::Boxes boxes = ansi::paint_row(row, static_cast<int>(r) * height, look_);
        if (boxes.count != 0 && boxed_.count == 0) {
            // With screens, kept_ holds only the current one, so the rows of those written are
            // added: after two screens of 24 rows, r = 3 is row 48 + 0 + 3 + 1 = 52.
            const std::size_t before = screens_ ? pages_written_ * static_cast<std::size_t>(rows_per_screen_) : 0;
            boxed_.row = before + first + r + 1;
            boxed_.column = boxes.first_column + 1;
        }
        boxed_.count += static_cast<std::size_t>(boxes.count);
    }
}

bool ArtPictures::flush_held(std::string* error)
{
    if (!page_held_)
        return true;
    page_held_ = false;
    paint_band(0, static_cast<std::size_t>(rows_per_screen_));
    kept_.clear();
    // Counted only after painting, which takes the number of earlier screens from it.
    ++pages_written_;
    return files_.add(platform::framebuffer(), false, error);
}

bool ArtPictures::add(std::span<const ansi::Cell> row, std::string* error)
{
    ++rows_;
    if (screens_) {
        if (!flush_held(error))
            return false;
    } else if (rows_ > largest_image_rows) {
        // Row 3001 is the first left out; rows_ has counted it all the same.
        ++left_out_;
        return true;
    }
    const std::size_t at = kept_.size();
    // A short row is filled up with default cells and a long one cut, so kept_ stays a multiple of
    // columns_, as rows_kept needs.
    kept_.resize(at + static_cast<std::size_t>(columns_));
    std::copy_n(row.begin(), std::min(row.size(), static_cast<std::size_t>(columns_)),
                kept_.begin() + static_cast<std::ptrdiff_t>(at));
    page_held_ = screens_ && kept_.size() == static_cast<std::size_t>(rows_per_screen_ * columns_);
    return true;
}

bool ArtPictures::finish(std::span<const ansi::Cell> cells, int used_rows, const ansi::Look& look, std::string* error)
{
    // Set before the last rows are added, so a screen still held is painted with the new look as
    // well.
    look_ = look;
    // An empty text still gives one row, hence one picture.
    const int last_rows = std::max(used_rows, rows_ == 0 ? 1 : 0);
    for (int r = 0; r < last_rows; ++r)
        if (!add(cells.subspan(static_cast<std::size_t>(r * columns_), static_cast<std::size_t>(columns_)), error))
            return false;
    if (screens_) {
        // The screens left: the held one and what came after it.
        page_held_ = false;
        // At least one row is kept here, since add flushes a held screen before storing its own
        // row.
        const std::size_t rows = rows_kept();
        paint_band(0, rows);
        ++pages_written_;
        return files_.add(platform::framebuffer(), true, error);
    }
    const ansi::Grid grid = ansi::grid_of(look_.dots);
    const std::size_t rows = rows_kept();
    // The image is painted in bands of as many whole rows as the framebuffer holds: with 480 lines
    // and 16-pixel cells 30, so 70 rows take bands of 30, 30 and 10.
    const std::size_t band = static_cast<std::size_t>(platform::screen_height / grid.cell_height);
    const std::size_t band_pixels = static_cast<std::size_t>(grid.cell_height * platform::screen_width);
    std::vector<std::uint8_t> pixels(rows * band_pixels);
    for (std::size_t first = 0; first < rows; first += band) {
        const std::size_t count = std::min(band, rows - first);
        paint_band(first, count);
        // Only the band's own rows are copied, leaving out the cleared lines below a short last
        // band.
        std::memcpy(pixels.data() + first * band_pixels, platform::framebuffer().pixels.data(), count * band_pixels);
    }
    const std::vector<std::uint8_t> png = platform::encode_png(platform::screen_width,
                                                               static_cast<int>(rows) * grid.cell_height,
                                                               platform::vga_palette, pixels,
                                                               platform::PngEffort::standard, error);
    if (png.empty()) {
        *error = "cannot write the image: " + *error;
        return false;
    }
    return files_.add_picture(png, error);
}

} // namespace typetool

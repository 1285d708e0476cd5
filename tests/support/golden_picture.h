// Golden pictures: a part of what a DC shows, compared pixel by pixel with a
// PNG kept in the source tree beside the tests that draw it.
//
// A golden is made by our own code once, looked at, and checked in; it is
// kept small (cropped to the element under test). Running the tests with
// ROAVEL_UPDATE_GOLDENS=1 writes every compared golden afresh from what the
// code draws now (look at each before committing it). A mismatch writes the
// picture of the run beside the test output, for a side-by-side look.
//
// Threads: the caller's; the DC must not be drawn into meanwhile.
#pragma once

#include <string>

#include "platform/win_types.h"

namespace test {

// Where a golden of the source tree lies: `name` under tests/<folder>/golden/.
std::string GoldenPath(const std::string& folder, const std::string& name);

// Empty when the DC's pixels in `area` (as GetPixel reports them) equal the
// golden's; else a sentence of what differs: the size, or the count of
// differing pixels and the first of them with both colours, and where the
// run's picture was written. With ROAVEL_UPDATE_GOLDENS=1 the golden is
// written from the DC instead and the answer is empty. Without the fonts the
// goldens were drawn with (DejaVu Sans, WenQuanYi Micro Hei) nothing is
// compared (a note on the error output) and the answer is empty.
std::string CompareWithGolden(HDC dc, RECT area, const std::string& goldenPath);
// Whether the fonts the goldens were drawn with are installed.
bool GoldenFontsPresent();

}  // namespace test

// What drawing changed of a window's pixels since they were last shown, kept
// as a few rectangles that hold little more than the changed pixels. Drawing
// that compares what it writes with what is there notes the runs of pixels
// that differ, row by row; runs on consecutive rows that line up grow one
// rectangle, and a rectangle stops growing where growing would send more
// unchanged pixels than a rectangle of its own costs. Past a bound,
// neighbouring rectangles (in the order of their tops) whose bound adds
// least are merged.
#pragma once

#include <cstddef>
#include <vector>

#include "vl/win32.h"

namespace vl {

class ChangedRegion {
public:
    // Beyond this many rectangles, two are merged into their bound.
    static constexpr std::size_t kMaxRects = 32;
    // What one more rectangle costs the display, in pixels it could copy
    // instead: a rectangle widens to take a run when that sends no more
    // than this many unchanged pixels of the rows it has.
    static constexpr long kRectCost = 1024;
    // Unchanged pixels a row may add to a rectangle: between its runs, and
    // where the rectangle is wider than the row's runs.
    static constexpr long kRowGap = 32;

    // Pixels [x0, x1) of row y changed. Within one drawing call rows come in
    // increasing order, runs of a row from left to right.
    void add_run(int y, int x0, int x1);
    // All of `r` (non-empty) changed.
    void add(const RECT& r);
    // The drawing call that noted runs has ended.
    void end_runs();

    bool empty() const { return rects_.empty() && open_.empty(); }
    // The rectangles, which may overlap; call end_runs() first.
    const std::vector<RECT>& rects() const { return rects_; }
    void clear()
    {
        rects_.clear();
        open_.clear();
        row_ = -1;
    }

private:
    void close(const RECT& r);
    void reduce();
    void close_open_before(int y);

    std::vector<RECT> rects_;
    // Rectangles that may still grow down; one whose bottom is past the row
    // of the last run took a run of that row.
    std::vector<RECT> open_;
    int row_ = -1;  // the row of the last run
};

}  // namespace vl

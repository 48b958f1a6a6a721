// A rectangle and a point in report units, shared by the report's object
// tree and its graphic helpers.
#pragma once

namespace qlr {

struct TqlrRect {
    long double Left = 0, Top = 0, Right = 0, Bottom = 0;
};

struct TqlrPoint {
    long double X = 0, Y = 0;
};

} // namespace qlr

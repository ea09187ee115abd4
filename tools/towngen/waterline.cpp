/*
 * Marks the grid cells covered by building footprints, measures how far each cell lies from the
 * nearest cell on the other side of a wall, and turns that distance into a grey level. The
 * distances are exact: _distance sends the columns and then the rows of one grid through _edt_1d,
 * keeping squared values until both passes are done.
 */
#include "tools/towngen/waterline.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "tools/common/png_writer.h"

namespace towngen {

namespace {

// Squared Euclidean distance transform of one line (Felzenszwalb and Huttenlocher). Raw arrays:
// this runs two million times a build. f holds 0 at seeds and infinity elsewhere; v and z are
// scratch of n and n + 1 entries.
void _edt_1d(const double* f, double* d, int* v, double* z, int n) {
    constexpr double INF = std::numeric_limits<double>::infinity();
    int k = -1;
    for (int q = 0; q < n; ++q) {
        // An infinite sample adds no parabola; two of them would make the crossing below inf -
        // inf, a NaN.
        if (f[q] == INF) continue;
        double s = -INF;
        while (k >= 0) {
            const int p = v[k];
            // Where the parabolas of p and q cross: seeds at 0 and 4 give (16 - 0) / 8 = 2. When
            // the crossing is not past z[k], p is lowest nowhere and is dropped.
            s = ((f[q] + double(q) * q) - (f[p] + double(p) * p)) / (2.0 * q - 2.0 * p);
            if (s > z[k]) break;
            --k;
        }
        ++k;
        v[k] = q;
        z[k] = k == 0 ? -INF : s;
        z[k + 1] = INF;
    }
    // A column without seeds stays infinite here; the row pass then fills it from its neighbours.
    if (k < 0) {
        for (int q = 0; q < n; ++q) d[q] = INF;
        return;
    }
    k = 0;
    for (int q = 0; q < n; ++q) {
        while (z[k + 1] < q) ++k;
        const int p = v[k];
        d[q] = (q - p) * double(q - p) + f[p];
    }
}

// Distance in cells from every cell to the nearest cell where `seed` is true.
std::vector<double> _distance(const std::vector<uint8_t>& seed, int n) {
    constexpr double INF = std::numeric_limits<double>::infinity();
    std::vector<double> grid(seed.size());
    for (size_t i = 0; i < seed.size(); ++i) grid[i] = seed[i] ? 0.0 : INF;
    std::vector<double> f(static_cast<size_t>(n)), d(static_cast<size_t>(n)), z(static_cast<size_t>(n) + 1);
    std::vector<int> v(static_cast<size_t>(n));
    double* g = grid.data();
    for (int pass = 0; pass < 2; ++pass) {
        for (int line = 0; line < n; ++line) {
            // Columns first, then rows.
            const int start = pass == 0 ? line : line * n, step = pass == 0 ? n : 1;
            for (int i = 0; i < n; ++i) f[size_t(i)] = g[start + i * step];
            _edt_1d(f.data(), d.data(), v.data(), z.data(), n);
            for (int i = 0; i < n; ++i) g[start + i * step] = d[size_t(i)];
        }
    }
    for (double& x : grid) x = std::sqrt(x);
    return grid;
}

}  // namespace

std::vector<uint8_t> waterline_pixels(const Town& town) {
    const int n = WATERLINE_SIZE;
    const double cell = WATERLINE_SPAN / n;
    std::vector<uint8_t> inside(size_t(n) * size_t(n), 0);
    for (const Footprint& f : town.all) {
        // A cell counts as inside when its centre is. With cells of 0.879 m, a footprint from x
        // -449 to -447 takes columns 1 and 2. One that holds no centre, or lies off the grid,
        // gives an empty range.
        const int i0 = std::max(0, int(std::ceil((f.rect.x - WATERLINE_X0) / cell - 0.5)));
        const int i1 = std::min(n - 1, int(std::floor((f.rect.x1() - WATERLINE_X0) / cell - 0.5)));
        const int j0 = std::max(0, int(std::ceil((f.rect.z - WATERLINE_Z0) / cell - 0.5)));
        const int j1 = std::min(n - 1, int(std::floor((f.rect.z1() - WATERLINE_Z0) / cell - 0.5)));
        for (int j = j0; j <= j1; ++j)
            for (int i = i0; i <= i1; ++i) inside[size_t(j * n + i)] = 1;
    }
    std::vector<uint8_t> outside(inside.size());
    for (size_t i = 0; i < inside.size(); ++i) outside[i] = inside[i] ? 0 : 1;
    const std::vector<double> to_wall_out = _distance(inside, n);
    const std::vector<double> to_wall_in = _distance(outside, n);
    std::vector<uint8_t> px(inside.size());
    for (size_t i = 0; i < px.size(); ++i) {
        double v;
        // Beside a straight wall the distance is one cell: 114 on the inner side, 133 on the
        // outer. With no footprints the distance is infinite and min makes every pixel 255.
        if (inside[i]) v = 128.0 - std::min(1.0, to_wall_in[i] * cell / WATERLINE_IN) * 128.0;
        else v = 128.0 + std::min(1.0, to_wall_out[i] * cell / WATERLINE_OUT) * 127.0;
        px[i] = uint8_t(std::clamp(std::lround(v), 0L, 255L));
    }
    return px;
}

std::vector<uint8_t> waterline_png(const Town& town) {
    return tools::encode_png(WATERLINE_SIZE, WATERLINE_SIZE, 1, waterline_pixels(town));
}

}  // namespace towngen

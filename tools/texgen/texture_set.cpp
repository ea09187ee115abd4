/*
 * Builds the list of texture files as jobs, each pairing an output path with a function that draws
 * one picture and returns its encoded bytes. texture_jobs only fills the list; the drawing happens
 * when a job's function is called. A job holds copies of the values it needs and makes its own
 * canvases, so jobs do not depend on each other's results or order. Colours, sizes and seeds are
 * fixed here, which makes the pictures repeatable for a given font. The helpers above it draw
 * surfaces, water, sky, foliage and lettering, and several are shared by more than one job.
 */
#include "tools/texgen/texture_set.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/core/hash.h"
#include "tools/texgen/noise.h"
#include "tools/texgen/patterns.h"

namespace texgen {

namespace {

constexpr float PI = 3.14159265f;

struct Vector2f {
    float x, y;
};

// The seed comes from the name, so two surfaces with one pattern still look different, and
// renaming a surface or a foliage card changes its picture.
uint32_t _seed_of(const std::string& name) { return engine::hash32(name); }

// ---- Tiling surfaces (albedo JPEG plus normal JPEG) ----

void _add_surface(std::vector<FileJob>& jobs, const std::string& name, Pattern p, int size, Rgba base,
                  float normal_strength, bool png = false) {
    // Worked out once and copied into both jobs. Each calls make_pattern again with the same
    // arguments, which is what keeps the colour and the normal map in register; an argument
    // changed in one must be changed in the other.
    const uint32_t seed = _seed_of(name);
    const std::string ext = png ? ".png" : ".jpg";
    // Captures by value, because the parameters are gone by the time the job runs.
    jobs.push_back({"textures/" + name + "_diff" + ext, [=] {
                        const TexMaps m = make_pattern(p, size, seed, base);
                        return png ? m.albedo.encode_png(3) : m.albedo.encode_jpg(90);
                    }});
    jobs.push_back({"textures/" + name + "_nor" + ext, [=] {
                        const TexMaps m = make_pattern(p, size, seed, base);
                        // Height steps between neighbouring texels shrink as the tile gets finer,
                        // so the strength grows with size to keep the relief alike. A strength of
                        // 2 becomes 2 * 1024 / 256 = 8 at 1024 and 4 at 512.
                        const Canvas n = normal_from_height(m.height, normal_strength * float(size) / 256.0f);
                        return png ? n.encode_png(3) : n.encode_jpg(92);
                    }});
}

// ---- Water ----

// Heights from summed periodic waves: whole wave counts across the tile so it wraps.
Field _wave_height(int size, uint32_t seed, int base_waves, float noise_mix) {
    Field f(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Samples pixel centres, so the last column and the first are one pixel apart across
            // the wrap, like any other pair.
            const float u = (float(x) + 0.5f) / float(size), v = (float(y) + 0.5f) / float(size);
            float h = 0.0f;
            for (int k = 0; k < 6; ++k) {
                // Gives a whole number of waves from -base_waves to base_waves: with 4, the
                // remainder 0..8 becomes -4..4. A fractional count would leave a step at the tile
                // edge.
                const int kx = int(hash3(k, 0, seed) % uint32_t(base_waves * 2 + 1)) - base_waves;
                // The first and strongest wave has its range moved up by one, so with 4 base waves
                // it runs from -3 to 5.
                const int ky = int(hash3(k, 1, seed) % uint32_t(base_waves * 2 + 1)) - base_waves + (k == 0);
                const float phase = hash_unit(k, 2, seed) * 2.0f * PI;
                // Later waves count for less: the factor falls from 1 for the first to 1 / (1 + 5
                // * 0.6) = 0.25 for the sixth.
                const float amp = 1.0f / (1.0f + float(k) * 0.6f);
                h += amp * std::sin(2.0f * PI * (float(kx) * u + float(ky) * v) + phase);
            }
            // Noise centred on zero, adding up to 3 * noise_mix either way (0.9 for a mix of 0.3).
            // Its period is a whole number as well, so the sum still tiles.
            h += noise_mix * (fbm(u, v, base_waves * 2, 4, seed + 17u) - 0.5f) * 6.0f;
            f.at(x, y) = h;
        }
    // The sum can be negative or well above 1, while normal_from_height expects heights in 0..1.
    // Only the relative sizes of the waves survive this step.
    f.normalise();
    return f;
}

// ---- Sky ----

Rgba _sky_at(float u, float v) {
    // v = 0 gives straight up (PI / 2), 0.5 the horizon and 1 straight down.
    const float el = (0.5f - v) * PI;  // radians above the horizon
    const float s = std::sin(el);
    const Rgba zenith{0.50f, 0.54f, 0.58f, 1};
    const Rgba haze{0.86f, 0.87f, 0.86f, 1};
    const Rgba ground{0.22f, 0.24f, 0.25f, 1};
    Rgba c;
    if (s >= 0.0f) {
        // The exponent below 1 makes the haze give way quickly: at s = 0.25 the colour is already
        // about 47 percent zenith.
        c = mix(haze, zenith, std::pow(s, 0.55f));
        // Cloud layer: fBm stretched along the horizon, fading into the haze near it.
        const float stretch = 1.0f / std::max(0.15f, s + 0.1f);
        // Both noises use whole periods in u, so the left and right edges of the panorama meet.
        // The stretch grows from about 0.9 overhead to 6.7 at the horizon, which squeezes the
        // clouds into flat bands there; fmod brings the coordinate back into one tile.
        const float n = fbm(u, std::fmod(v * 2.0f * stretch * 0.25f + 4.0f, 1.0f), 8, 6, 0x5ca1ab1eu);
        const float n2 = fbm(u, v, 16, 4, 0x0ddba11u);
        const float cloud = smoothstep(0.35f, 0.75f, n * 0.8f + n2 * 0.2f);
        const float fade = smoothstep(0.0f, 0.25f, s);
        // Clouds only darken the sky, to between 0.72 and 0.92 of its colour, and the fade takes
        // them out completely at the horizon.
        c = mix(c, scale_rgb(c, 0.72f + 0.2f * n2), cloud * fade);
        // Pulls the colour back towards haze, by 35 percent at the horizon and by nothing once s
        // passes 0.25, about 14 degrees up.
        c = mix(c, scale_rgb(haze, 1.02f), 0.35f * (1.0f - fade));
        // A soft, wide brightening where the sun sits behind the clouds (no disc: it is overcast).
        const float az = u * 2.0f * PI;
        // Turns azimuth and elevation into a unit vector, so its dot product with the sun
        // direction is the cosine of the angle between them.
        const float sx = std::cos(az) * std::cos(el), sy = s, sz = std::sin(az) * std::cos(el);
        const float sun_el = 0.6f, sun_az = 1.1f;
        const float dx = std::cos(sun_az) * std::cos(sun_el), dy = std::sin(sun_el), dz = std::sin(sun_az) * std::cos(sun_el);
        // Clamped at zero so the half of the sky facing away from the sun gets no brightening.
        const float d = std::max(0.0f, sx * dx + sy * dy + sz * dz);
        // Two lobes, a narrow one (power 12) on a wide one (power 3). Looking straight at the sun
        // gives 1 + 0.3 + 0.18 = 1.48; at 30 degrees off it is down to about 1.17.
        c = scale_rgb(c, 1.0f + 0.3f * std::pow(d, 12.0f) + 0.18f * std::pow(d, 3.0f));
    } else {
        // Starts from the same haze as the sky branch, so the ground takes over from it gradually.
        // The sign is flipped because a fractional power of a negative number is not a number.
        c = mix(haze, ground, std::pow(-s, 0.4f));
    }
    return c;
}

// ---- Text helpers ----

Field _text(const std::string& s, int px, bool bold = true) { return render_text(find_font(bold), s, px, 2); }

void _fill_rect(Canvas& c, int x0, int y0, int w, int h, const Rgba& col) {
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) c.blend(x, y, col, 1.0f);
}

void _disc(Canvas& c, float cx, float cy, float r, const Rgba& col, float soft = 1.0f) {
    // The box reaches 2 pixels past the radius to hold the soft rim, whose outer half is soft / 2
    // pixels wide.
    for (int y = int(cy - r - 2); y <= int(cy + r + 2); ++y)
        for (int x = int(cx - r - 2); x <= int(cx + r + 2); ++x) {
            const float d = std::sqrt((float(x) + 0.5f - cx) * (float(x) + 0.5f - cx) + (float(y) + 0.5f - cy) * (float(y) + 0.5f - cy));
            // Coverage is one half at exactly r and ramps over `soft` pixels. A radius of 7 with
            // soft 1 is solid up to 6.5 and gone at 7.5.
            c.blend(x, y, col, clamp01((r - d) / soft + 0.5f));
        }
}

// A filled triangle with a soft one-pixel edge.
void _triangle(Canvas& c, Vector2f a, Vector2f b, Vector2f d, const Rgba& col) {
    const float x0 = std::min({a.x, b.x, d.x}), x1 = std::max({a.x, b.x, d.x});
    const float y0 = std::min({a.y, b.y, d.y}), y1 = std::max({a.y, b.y, d.y});
    // Signed distance in pixels from the line through p and q; the sign tells the side. The floor
    // on the length avoids a division by zero when two corners coincide.
    auto edge = [](Vector2f p, Vector2f q, float x, float y) {
        const float len = std::max(1e-3f, std::hypot(q.x - p.x, q.y - p.y));
        return ((q.x - p.x) * (y - p.y) - (q.y - p.y) * (x - p.x)) / len;
    };
    // Corners may come in either winding. The third corner shows which side of a-b is inside, and
    // the sign makes inside positive: (74,100), (100,80), (80,52) gives a negative value and so
    // -1.
    const float sign = edge(a, b, d.x, d.y) > 0.0f ? 1.0f : -1.0f;
    for (int y = int(y0) - 1; y <= int(y1) + 1; ++y)
        for (int x = int(x0) - 1; x <= int(x1) + 1; ++x) {
            const float px = float(x) + 0.5f, py = float(y) + 0.5f;
            // The smallest of the three distances is positive only inside the triangle, and adding
            // 0.5 puts half coverage on the edge itself.
            const float e = std::min({sign * edge(a, b, px, py), sign * edge(b, d, px, py), sign * edge(d, a, px, py)});
            c.blend(x, y, col, clamp01(e + 0.5f));
        }
}

// A brush stroke along a wandering path (spray tags, painted letters' wobble).
void _stroke(Canvas& c, float x0, float y0, float x1, float y1, float r, const Rgba& col, uint32_t seed) {
    // Discs are spaced at 0.4 of the radius or one pixel, whichever is more, so they merge into a
    // line: 2.8 pixels apart for radius 7. The extra 2 keeps steps above zero for a stroke without
    // length.
    const int steps = int(std::hypot(x1 - x0, y1 - y0) / std::max(1.0f, r * 0.4f)) + 2;
    for (int i = 0; i <= steps; ++i) {
        const float t = float(i) / float(steps);
        // Pushes the disc sideways by at most one radius. The noise follows t and not pixels, so
        // long and short strokes get the same number of bends.
        const float wob = (value_noise(t, 0.3f, 4, seed) - 0.5f) * r * 2.0f;
        // The perpendicular of the stroke, with a floor on its length so that equal end points do
        // not divide by zero.
        const float nx = -(y1 - y0), ny = x1 - x0, nl = std::max(1e-3f, std::hypot(nx, ny));
        _disc(c, lerp(x0, x1, t) + nx / nl * wob, lerp(y0, y1, t) + ny / nl * wob, r, col, 1.5f);
    }
}

// ---- Foliage cards ----

Canvas _tree_like(int w, int h, uint32_t seed, Rgba leaf, Rgba bark, float trunk_top, float canopy_w, float canopy_h,
                  bool hanging, bool flowers, Rgba flower) {
    // Clear pixels carry the leaf colour instead of black, so filtering across a leaf's edge does
    // not pull in a dark fringe.
    Canvas c(w, h, {leaf.r, leaf.g, leaf.b, 0});
    const float margin = 6.0f;
    // Trunk (standing cards grow from the lower edge).
    if (trunk_top < 1.0f && !hanging) {
        const float tw = float(w) * 0.05f;
        // The trunk stops at the margin, which leaves the lower gutter clear. On the 512 x 1024
        // tree card it covers rows 634 to 1017.
        for (int y = int(float(h) * trunk_top); y < h - int(margin); ++y) {
            const float t = float(y) / float(h);
            const float cx = float(w) * 0.5f + (value_noise(t, 0.5f, 3, seed) - 0.5f) * float(w) * 0.06f;
            // Half the trunk's width, growing downwards: with w = 512 it goes from about 25 pixels
            // at t = 0.62 to nearly 31 at the foot.
            const float half = tw * (0.6f + 0.6f * t);
            for (int x = int(cx - half); x <= int(cx + half); ++x) {
                // One random brightness for each patch 2 pixels wide and 6 high gives the bark its
                // upright grain.
                const float k = 0.7f + 0.3f * hash_unit(x / 2, y / 6, seed);
                c.blend(x, y, scale_rgb(bark, k), 1.0f);
            }
        }
    }
    // Canopy: an ellipse whose edge is broken by noise, filled with cellular leaves.
    const float ccx = float(w) * 0.5f;
    // The standing case reduces to h * (trunk_top - 0.2 * canopy_h). For the tree card that is row
    // 508 with a radius of 311, so the crown reaches well below the trunk's start at row 634 and
    // hides its cut end.
    const float ccy = hanging ? float(h) * canopy_h * 0.5f + margin : float(h) * (trunk_top - canopy_h * 0.4f) + float(h) * canopy_h * 0.5f * 0.4f;
    const float rx = float(w) * canopy_w * 0.5f - margin, ry = float(h) * canopy_h * 0.5f - margin;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float u = float(x) / float(w), v = float(y) / float(h);
            const float dx = (float(x) - ccx) / rx, dy = (float(y) - ccy) / ry;
            float d = std::sqrt(dx * dx + dy * dy);
            // Hanging cards use a box-like measure instead of an ellipse: the sides limit the
            // width, and the distance from the top limits the length, so the growth is full at the
            // top and ragged below.
            if (hanging) d = std::max(std::fabs(dx) * 0.9f, (float(y) - margin) / (float(h) * canopy_h - 2.0f * margin));
            // The outline moves between 0.75 and 1.1 of the nominal shape, following the noise.
            const float edge = 0.75f + 0.35f * fbm(u, v, 6, 4, seed + 1u);
            if (d > edge) continue;
            // Needed because the outline may exceed 1 and pass the margin. The clear gutter keeps
            // a card from touching its neighbour in the atlas.
            if (x < margin || y < margin || x >= w - margin || y >= h - margin) continue;
            // The coordinates come down to x / 512 and y / 512, so leaves have the same pixel size
            // on cards of any size.
            const Cellular cell = worley(u * float(w) / 512.0f, v * float(h) / 512.0f, 40, seed + 2u);
            // f2 - f1 is near zero on the border between two cells, so leaf_shape is low there and
            // rises towards the middle of a leaf.
            const float leaf_shape = smoothstep(0.02f, 0.25f, cell.f2 - cell.f1);
            // Borders become holes only in the outer 40 percent of the crown; further in they stay
            // as dark lines, which keeps the middle opaque.
            if (leaf_shape < 0.2f && d > edge * 0.6f) continue;
            // The cell id gives a whole leaf one brightness, from 0.55 to about 1.09.
            const float tone = 0.55f + 0.55f * float(cell.id % 89u) / 89.0f;
            // Lighter above, darker below: 1.175 at the crown's top edge (dy = -1) and 0.825 at
            // its bottom (dy = 1).
            const float shade = 0.65f + 0.35f * (1.0f - dy * 0.5f);
            Rgba col = scale_rgb(leaf, tone * shade * (0.5f + 0.5f * leaf_shape));
            // About one cell in 11 becomes a flower or fruit, in a flat colour without the leaf
            // shading.
            if (flowers && (cell.id % 11u) == 0u) col = flower;
            // Replaces instead of blending, so the canopy covers the trunk drawn before it and
            // alpha ends up as 0 or 1.
            c.set(x, y, {col.r, col.g, col.b, 1.0f});
        }
    return c;
}

// Draws 60 thin blades as strokes. They are rooted 6 pixels above the lower edge, across the
// middle 70 percent of the width.
Canvas _tuft(int w, int h, uint32_t seed) {
    Canvas c(w, h, {0.3f, 0.4f, 0.15f, 0});
    for (int i = 0; i < 60; ++i) {
        const float bx = float(w) * (0.15f + 0.7f * hash_unit(i, 0, seed));
        const float lean = (hash_unit(i, 1, seed) - 0.5f) * float(w) * 0.5f;
        // Rows count downwards, so this places the tips between 10 and 60 percent of the height
        // from the top.
        const float top = float(h) * (0.1f + 0.5f * hash_unit(i, 2, seed));
        const Rgba col = scale_rgb(Rgba{0.32f, 0.42f, 0.16f, 1}, 0.6f + 0.6f * hash_unit(i, 3, seed));
        // The blade's index is added to the seed, so no two blades wander in the same way.
        _stroke(c, bx, float(h) - 6.0f, bx + lean, top, 1.6f, col, seed + uint32_t(i));
    }
    return c;
}

// ---- Small pictures ----

Canvas _paper(int w, int h, uint32_t seed, Rgba tint) {
    Canvas c(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float n = fbm(float(x) / float(w), float(y) / float(h), 4, 4, seed);
            // Noise varies the brightness between 0.85 and 1.05 of the tint, enough to read as
            // worn material under the lettering or stripes.
            c.set(x, y, scale_rgb(tint, 0.85f + 0.2f * n));
        }
    return c;
}

Canvas _sea_picture(int w, int h, uint32_t seed, Rgba sky_top, Rgba sky_low, Rgba sea) {
    Canvas c(w, h);
    const float horizon = 0.58f;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float u = float(x) / float(w), v = float(y) / float(h);
            // Above the horizon the two sky colours are blended by height; dividing by horizon
            // makes sky_low arrive exactly at the waterline.
            if (v < horizon) {
                const float n = fbm(u, v * 0.5f, 6, 5, seed);
                c.set(x, y, scale_rgb(mix(sky_top, sky_low, v / horizon), 0.85f + 0.3f * n));
            } else {
                const float n = fbm(u, (v - horizon) * 4.0f, 24, 3, seed + 1u);
                // The ripples lose contrast towards the viewer: the noise counts 0.5 * 1.2 = 0.6
                // at the horizon and about 0.39 at the lower edge.
                c.set(x, y, scale_rgb(sea, 0.7f + 0.5f * n * (1.2f - (v - horizon))));
            }
        }
    return c;
}

}  // namespace

// The part of a picture that stays visible when it is scaled to cover a window of the given shape:
// one side is kept whole and the other is cropped equally at both ends.
PixelBox covered_view_box(int width, int height, float aspect) {
    // The floors keep a zero or negative aspect and a zero height from dividing by zero.
    const float a = std::max(aspect, 0.01f), own = float(width) / float(std::max(height, 1));
    PixelBox b{0, 0, width, height};
    // For 1920 x 1080 in a 4:3 window, 1.33 is less than 1.78, so the width becomes 1440. Rounding
    // down keeps the box inside what is really shown.
    if (a < own) b.w = int(std::floor(float(height) * a));   // a narrower window crops the sides
    else b.h = int(std::floor(float(width) / a));             // a wider one crops top and bottom
    b.x = (width - b.w) / 2;
    b.y = (height - b.h) / 2;
    return b;
}

PixelBox title_safe_box(int width, int height) {
    // The overlap of the two extreme shapes, so it is visible in the windows between them too. At
    // 1920 x 1080 it takes x = 240 and width 1440 from 4:3, and y = 129 and height 822 from 21:9.
    const PixelBox narrow = covered_view_box(width, height, 4.0f / 3.0f), wide = covered_view_box(width, height, 21.0f / 9.0f);
    return {narrow.x, wide.y, narrow.w, wide.h};
}

// Plans the skyline per column first, then colours the pixels, then sets the name on top. The
// order matters because the water looks up the finished skyline for its reflection. name_box may
// be null.
Canvas make_title_card(const std::string& font_file, int width, int height, PixelBox* name_box) {
    const int w = width, h = height;
    Canvas c(w, h);
    const float horizon = 0.64f;
    const float sun_u = 0.63f, sun_v = horizon - 0.07f;
    const Rgba zenith{0.09f, 0.13f, 0.2f, 1}, low{0.78f, 0.52f, 0.36f, 1}, glow{1.0f, 0.74f, 0.46f, 1};
    // The skyline: half-drowned blocks of varying height, a few roof tanks and one tall tower,
    // as the height above the waterline (in picture heights) per column.
    std::vector<float> sky_line(size_t(w), 0.0f);
    // Columns in the gaps between blocks keep -1 and a height of 0, so neither the sky nor the
    // water pass draws a building there.
    std::vector<int> block_of(size_t(w), -1);
    {
        int x = 0, block = 0;
        while (x < w) {
            const float r = hash_unit(block, 7, 2400u);
            // A block is 2.5 to 7.5 percent of the picture wide, 48 to about 143 pixels at 1920.
            // Each random choice uses its own second argument (7 to 12), so a block's width,
            // height, tank, mast and wall vary independently.
            const int bw = int(float(w) * (0.025f + 0.05f * hash_unit(block, 8, 2400u)));
            const float centre = std::abs((float(x) / float(w)) - 0.5f);
            // Blocks get lower away from the middle: at the picture's edge, centre is 0.5 and the
            // random part is cut to 70 percent.
            float bh = 0.03f + 0.08f * r * (1.0f - 0.6f * centre);
            if (block % 9 == 4) bh += 0.08f;  // an office tower now and then
            // The last block may run past the right edge, so the columns are cut at w.
            for (int i = x; i < std::min(w, x + bw); ++i) {
                float top = bh;
                const float f = float(i - x) / float(std::max(bw, 1));
                if (hash_unit(block, 9, 2400u) > 0.6f && f > 0.25f && f < 0.45f) top += 0.018f;  // a water tank
                if (hash_unit(block, 10, 2400u) > 0.75f && f > 0.7f && f < 0.73f) top += 0.035f;  // a mast
                sky_line[size_t(i)] = top;
                block_of[size_t(i)] = block;
            }
            // Leaves a gap of up to 0.4 percent of the width, 7 pixels at 1920; it can also be
            // zero, and then two blocks touch.
            x += bw + int(float(w) * 0.004f * hash_unit(block, 11, 2400u));
            ++block;
        }
    }
    // Gives the wall or window colour at a height above the waterline. The reflection calls it
    // with its depth instead, so the same windows appear upside down in the water.
    auto building = [&](int x, float v_above) -> Rgba {
        // A lit window here and there on the dark mass.
        const int b = block_of[size_t(std::clamp(x, 0, w - 1))];
        Rgba wall = mix(Rgba{0.05f, 0.06f, 0.09f, 1}, Rgba{0.2f, 0.17f, 0.2f, 1}, 0.35f * hash_unit(b, 12, 2400u));
        // Windows sit on a grid of 9 x 14 pixels. The next test lights the last 5 columns and 7
        // rows of a cell, and the rest stays wall.
        const int wx = x / 9, wy = int(v_above * float(h)) / 14;
        const bool in_cell = (x % 9) > 3 && (int(v_above * float(h)) % 14) > 6;
        // About 7 percent of the windows are lit. The draw depends only on cell and block, so a
        // lit window is uniform over its area.
        if (in_cell && hash_unit(wx, wy, 2410u + uint32_t(b)) > 0.93f) wall = Rgba{0.95f, 0.7f, 0.35f, 1};
        return wall;
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float u = float(x) / float(w), v = float(y) / float(h);
            // Horizontal distance is brought into picture heights, which keeps the glow round on a
            // wide picture.
            const float du = (u - sun_u) * float(w) / float(h), dv = v - sun_v;
            const float sun_d = std::sqrt(du * du + dv * dv);
            if (v < horizon) {
                const float t = std::pow(v / horizon, 1.6f);
                Rgba col = mix(zenith, low, t);
                // Torn storm clouds, darker above, lit from below near the sun.
                const float n = fbm(u * 1.6f, v * 3.2f, 6, 5, 2401u);
                // Noise below 0.48 is open sky and about 0.81 is full cloud; the last factor
                // halves the cover at the horizon.
                const float cloud = std::clamp((n - 0.48f) * 3.0f, 0.0f, 1.0f) * (1.0f - 0.5f * t);
                col = mix(col, scale_rgb(mix(Rgba{0.1f, 0.11f, 0.16f, 1}, glow, 0.35f * t), 0.8f), cloud * 0.75f);
                // The glow adds 55 percent at the sun and falls off quickly, to about 27 percent
                // at a tenth of the picture's height.
                col = mix(col, glow, std::clamp(0.55f * std::exp(-sun_d * 7.0f), 0.0f, 1.0f));
                const float above = horizon - v;
                // In front of the sky wherever this column's skyline is higher than the pixel, so
                // the buildings cover clouds and glow.
                if (above < sky_line[size_t(x)]) {
                    // Haze thickens towards the waterline.
                    col = mix(building(x, above), mix(low, glow, 0.2f), 0.25f * std::exp(-above * 18.0f));
                }
                c.set(x, y, col);
            } else {
                // The flood: darker with depth, the skyline's reflection broken by ripples, and a
                // glitter road under the sun.
                const float below = v - horizon;
                // Perspective for the ripples: dividing by 0.2 + below packs them about eight
                // times tighter at the horizon than at the lower edge.
                const float ripple = fbm(u * 3.0f, below * 40.0f / (0.2f + below), 48, 3, 2402u) - 0.5f;
                // Shifts the column that is reflected by up to 4 pixels at the waterline and about
                // 24 at the bottom. The clamp is required because rx indexes sky_line.
                const int rx = std::clamp(int(float(x) + ripple * 28.0f * (0.3f + below * 4.0f)), 0, w - 1);
                Rgba col = mix(Rgba{0.2f, 0.18f, 0.22f, 1}, Rgba{0.03f, 0.06f, 0.08f, 1}, std::min(1.0f, below * 3.2f));
                // Compares depth with the shifted column's height, so ripples also break the
                // reflection's outline. It is a little shorter (0.9) and dimmer (0.7) than the
                // real skyline.
                if (below < sky_line[size_t(rx)] * 0.9f) col = mix(col, scale_rgb(building(rx, below), 0.7f), 0.75f);
                // The sun's road widens towards the viewer, since the divisor grows from 0.3 at
                // the horizon to about 2.5 at the lower edge.
                const float road = std::exp(-std::abs(u - sun_u) * float(w) / float(h) * 9.0f / (0.3f + below * 6.0f));
                const float glint = std::clamp((ripple + 0.15f) * 4.0f, 0.0f, 1.0f);
                // Needs both the road and a raised ripple, so the light breaks into glints; it
                // also weakens with depth.
                col = mix(col, glow, std::clamp(road * glint * 0.7f * (1.0f - below * 2.0f), 0.0f, 1.0f));
                c.set(x, y, col);
            }
        }
    // The name, centred a little above the middle of the always-visible area, with a soft shadow.
    const PixelBox safe = title_safe_box(w, h);
    // The padding of 16 is wider than the blur radius of 6. Blur wraps at the edges, so with less
    // room the shadow could reappear on the opposite side.
    const Field t = render_text(font_file, "BRINEFALL", int(float(h) * 0.27f), 16);
    const int max_w = int(float(safe.w) * 0.8f);
    // Repeats the fit that draw_text makes for max_w, so the reported box matches the drawn name.
    // The limit is 1440 * 0.8 = 1152 pixels at full size.
    const float k = t.w > max_w ? float(max_w) / float(t.w) : 1.0f;
    const int tw = int(float(t.w) * k), th = int(float(t.h) * k);
    const int cx = w / 2, cy = safe.y + int(float(safe.h) * 0.36f);
    // Without a usable font the field is empty: the card is still drawn, only without a name.
    if (t.w > 0) {
        const Field shadow = blur(t, 6);
        // The shadow goes first so the letters cover it, and it gets the same max_w so that it
        // shrinks along with them.
        draw_text(c, shadow, cx + 6, cy + 10, {0.0f, 0.0f, 0.02f, 0.7f}, max_w);
        draw_text(c, t, cx, cy, {0.96f, 0.93f, 0.84f, 1}, max_w);
    }
    // The box spans the whole scaled field, padding included, so it is slightly larger than the
    // letters. Without lettering its width is 0.
    if (name_box) *name_box = {cx - tw / 2, cy - th / 2, tw, th};
    return c;
}

namespace {

// Distance from p to the segment a-b.
float _segment_distance(float px, float py, float ax, float ay, float bx, float by) {
    // Projects the point on the line and clamps to the ends, which gives drawn segments round
    // caps. The floor on the squared length turns a segment without length into a point.
    const float dx = bx - ax, dy = by - ay;
    const float t = std::clamp(((px - ax) * dx + (py - ay) * dy) / std::max(dx * dx + dy * dy, 1e-6f), 0.0f, 1.0f);
    const float ex = px - (ax + t * dx), ey = py - (ay + t * dy);
    return std::sqrt(ex * ex + ey * ey);
}

}  // namespace

Canvas make_wet_floor_print(const std::string& font_file, int width, int height) {
    const float w = float(width), h = float(height);
    const Rgba yellow{0.93f, 0.74f, 0.08f, 1}, black{0.05f, 0.05f, 0.05f, 1};
    Canvas c(width, height, yellow);
    // Scuffs: the board has stood in a shop for years.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float n = fbm(float(x) / w, float(y) / h, 6, 4, 2500u);
            c.set(x, y, scale_rgb(yellow, 0.9f + 0.16f * n));
        }
    // The black band across the top with "CAUTION" knocked out in yellow.
    const int band_top = int(h * 0.06f), band_h = int(h * 0.13f);
    for (int y = band_top; y < band_top + band_h; ++y)
        for (int x = int(w * 0.06f); x < int(w * 0.94f); ++x) c.set(x, y, black);
    const Field caution = render_text(font_file, "CAUTION", int(float(band_h) * 0.8f), 2);
    // The text is limited to 80 percent of the width, inside the band's 88, so black remains at
    // both ends.
    draw_text(c, caution, width / 2, band_top + band_h / 2, yellow, int(w * 0.8f));
    // The warning triangle (a thick black outline) with a figure slipping on a puddle.
    const float cx = w * 0.5f, top = h * 0.27f, side = w * 0.8f, tri_h = side * 0.866f;
    // Apex, lower left and lower right corner. The height is 0.866 of the side, which makes the
    // triangle equilateral.
    const float ax = cx, ay = top, bx = cx - side * 0.5f, by = top + tri_h, qx = cx + side * 0.5f, qy = by;
    const float stroke = w * 0.055f;
    // The figure in triangle units (0..1 across, 0..1 down from the apex).
    const float fx = bx, fy = ay, fw = side, fh = tri_h;
    struct Seg {
        float ax, ay, bx, by, r;
    };
    // Two end points and a half thickness per limb, as fractions of the triangle, so the figure
    // scales with the board.
    const Seg figure[] = {
        {0.5f, 0.5f, 0.62f, 0.74f, 0.045f},   // body, leaning back
        {0.5f, 0.55f, 0.33f, 0.62f, 0.03f},   // arm flung back
        {0.56f, 0.6f, 0.72f, 0.52f, 0.03f},   // arm flung forward
        {0.62f, 0.74f, 0.45f, 0.86f, 0.032f}, // leg on the ground
        {0.62f, 0.74f, 0.8f, 0.7f, 0.032f},   // leg kicked up
    };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float px = float(x) + 0.5f, py = float(y) + 0.5f;
            // Distance to the nearest side gives an outline centred on the edges, half of the
            // stroke inside and half outside.
            const float e = std::min({_segment_distance(px, py, ax, ay, bx, by), _segment_distance(px, py, bx, by, qx, qy),
                                      _segment_distance(px, py, qx, qy, ax, ay)});
            float ink = std::clamp(stroke * 0.5f - e + 0.5f, 0.0f, 1.0f);
            const float tu = (px - fx) / fw, tv = (py - fy) / fh;
            for (const Seg& s : figure) {
                const float d = _segment_distance(tu, tv, s.ax, s.ay, s.bx, s.by) * fw;
                // Shapes are joined by taking the largest ink, and the pixel is blended once at
                // the end. Blending limb by limb would darken the soft edges where they overlap.
                ink = std::max(ink, std::clamp(s.r * fw - d + 0.5f, 0.0f, 1.0f));
            }
            const float hx = (tu - 0.47f) * fw, hy = (tv - 0.42f) * fh;  // the head
            ink = std::max(ink, std::clamp(0.06f * fw - std::sqrt(hx * hx + hy * hy) + 0.5f, 0.0f, 1.0f));
            // An ellipse 0.3 of the width to each side and 0.035 of the height up and down. The
            // factor 4 makes its rim steep but not hard.
            const float pu = (tu - 0.5f) / 0.3f, pv = (tv - 0.9f) / 0.035f;  // the puddle
            ink = std::max(ink, std::clamp((1.0f - (pu * pu + pv * pv)) * 4.0f, 0.0f, 1.0f));
            if (ink > 0.0f) c.blend(x, y, black, ink);
        }
    const Field wet = render_text(font_file, "WET", int(h * 0.12f), 2);
    const Field floor = render_text(font_file, "FLOOR", int(h * 0.12f), 2);
    draw_text(c, wet, width / 2, int(h * 0.8f), black, int(w * 0.86f));
    draw_text(c, floor, width / 2, int(h * 0.92f), black, int(w * 0.86f));
    return c;
}

// The one place where card sizes and atlas positions are set; both the single files and the atlas
// read it. The table is built on the first call and lives until the program ends, so the reference
// stays valid.
const std::vector<AtlasRect>& foliage_atlas_rects() {
    static const std::vector<AtlasRect> rects = {
        {"ivy_card.png", 0, 0, 256, 1024},        {"tree_card.png", 256, 0, 512, 1024},
        {"tree_column.png", 768, 0, 256, 1024},   {"tree_olive.png", 1024, 0, 512, 1024},
        {"tree_fig.png", 1536, 0, 512, 1024},     {"tree_storm.png", 0, 1024, 512, 1024},
        {"vine_mat.png", 512, 1024, 512, 512},    {"tomato_card.png", 1024, 1024, 512, 512},
        {"veg_card.png", 1536, 1024, 512, 512},   {"shrub_card.png", 512, 1536, 512, 512},
        {"shrub_flower.png", 1024, 1536, 512, 512}, {"tuft_card.png", 1536, 1536, 256, 256},
    };
    return rects;
}

// Picks shape and colours by file name, and the same name also gives the seed. The same name and
// size therefore give the same card, whether for its own file or the atlas.
Canvas make_foliage_card(const std::string& file, int w, int h) {
    const uint32_t s = _seed_of(file);
    const Rgba green{0.24f, 0.36f, 0.14f, 1}, dark{0.14f, 0.26f, 0.1f, 1}, olive{0.4f, 0.44f, 0.26f, 1};
    const Rgba bark{0.3f, 0.23f, 0.17f, 1};
    // Hanging cards pass a trunk_top of 1.0, and no trunk is drawn for them.
    if (file == "ivy_card.png") return _tree_like(w, h, s, dark, bark, 1.0f, 0.9f, 0.96f, true, false, {});
    if (file == "tree_card.png") return _tree_like(w, h, s, green, bark, 0.62f, 0.95f, 0.62f, false, false, {});
    if (file == "tree_column.png") return _tree_like(w, h, s, dark, bark, 0.85f, 0.8f, 0.85f, false, false, {});
    if (file == "tree_olive.png") return _tree_like(w, h, s, olive, bark, 0.55f, 0.95f, 0.5f, false, false, {});
    if (file == "tree_fig.png") return _tree_like(w, h, s, Rgba{0.2f, 0.34f, 0.12f, 1}, bark, 0.5f, 0.98f, 0.55f, false, false, {});
    if (file == "tree_storm.png") return _tree_like(w, h, s, Rgba{0.3f, 0.3f, 0.18f, 1}, bark, 0.4f, 0.7f, 0.4f, false, false, {});
    if (file == "vine_mat.png") return _tree_like(w, h, s, green, bark, 1.0f, 0.98f, 0.98f, true, false, {});
    // The flower colour serves as the fruit here: red cells scattered among the leaves.
    if (file == "tomato_card.png") return _tree_like(w, h, s, green, bark, 0.9f, 0.8f, 0.75f, false, true, {0.75f, 0.12f, 0.08f, 1});
    if (file == "veg_card.png") return _tree_like(w, h, s, Rgba{0.3f, 0.45f, 0.18f, 1}, bark, 0.95f, 0.9f, 0.6f, false, false, {});
    if (file == "shrub_card.png") return _tree_like(w, h, s, green, bark, 0.95f, 0.95f, 0.85f, false, false, {});
    if (file == "shrub_flower.png") return _tree_like(w, h, s, green, bark, 0.95f, 0.95f, 0.85f, false, true, {0.85f, 0.5f, 0.7f, 1});
    // An unknown name also ends up here and gives a grass tuft, not an error.
    return _tuft(w, h, s);
}

Canvas make_spray_atlas() {
    const int cell = 256;
    Canvas c(cell * 4, cell * 2, {1, 1, 1, 0});
    for (int i = 0; i < 4; ++i) {
        // Each mark gets its own cell-sized canvas, so a stroke that wanders too far is cut off
        // there and cannot enter the neighbouring cell.
        Canvas t(cell, cell, {1, 1, 1, 0});
        const uint32_t s = 1500u + uint32_t(i);
        float px = 40, py = 128;
        for (int k = 0; k < 7; ++k) {
            // Seven joined strokes run steadily from x = 40 to 216, while the height jumps at
            // random between 60 and 190.
            const float nx = 40.0f + 176.0f * float(k + 1) / 7.0f;
            const float ny = 60.0f + 130.0f * hash_unit(k, i, s);
            _stroke(t, px, py, nx, ny, 7, {1, 1, 1, 1}, s + uint32_t(k));
            px = nx, py = ny;
        }
        _stroke(t, 36, 200, 220, 190 - float(i) * 8.0f, 4, {1, 1, 1, 1}, s + 50u);
        c.paste(t, i * cell, 0);
    }
    const char* messages[4] = {"HELP", "SOS", "NO FOOD", "GONE NORTH"};
    for (int i = 0; i < 4; ++i) {
        Canvas t(cell, cell, {1, 1, 1, 0});
        // The width limit of 256 - 24 = 232 leaves 12 pixels on each side, however long the
        // message is.
        draw_text(t, blur(_text(messages[i], 90), 1), cell / 2, cell / 2, {1, 1, 1, 1}, cell - 24);
        c.paste(t, i * cell, cell);
    }
    return c;
}

Field make_sos_mask() {
    Field t = _text("SOS", 360);
    Field mask(1024, 400);
    const float sx = float(t.w) / 980.0f, sy = float(t.h) / 380.0f;
    // The larger ratio is used for both axes, so the word keeps its proportions and fits in 980 x
    // 380. A text field of 700 x 300 gives 0.714 and 0.789; with 0.789 it fills the height and is
    // about 887 wide.
    const float s = std::max(sx, sy);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 1024; ++x) {
            // Goes backwards from mask pixel to text pixel, around the centres of both, so the
            // scaled word has no holes.
            const int tx = int((float(x - 512) * s) + float(t.w) * 0.5f);
            const int ty = int((float(y - 200) * s) + float(t.h) * 0.5f);
            // Pixels outside the text count as bare ground. With an empty text field the test
            // fails everywhere and the mask stays zero.
            float a = (tx >= 0 && ty >= 0 && tx < t.w && ty < t.h) ? t.v[size_t(ty) * size_t(t.w) + size_t(tx)] : 0.0f;
            const float n = fbm(float(x) / 1024.0f, float(y) / 400.0f, 16, 4, 1700u);
            // Noise only frays the edges: full coverage gives at least 0.7, above the upper limit,
            // and stays solid, while half coverage lands between 0.35 and 0.65 and can go either
            // way.
            a = smoothstep(0.35f, 0.65f, a * (0.7f + 0.6f * n));
            mask.v[size_t(y) * 1024u + size_t(x)] = a;
        }
    return mask;
}

Canvas make_sky(int width, int height) {
    Canvas c(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            c.set(x, y, _sky_at((float(x) + 0.5f) / float(width), (float(y) + 0.5f) / float(height)));
    return c;
}

// The order of the list is part of the result, since a test compares it with the build's own file
// list. The options affect only the title font.
std::vector<FileJob> texture_jobs(const TextureSetOptions& options) {
    std::vector<FileJob> jobs;

    // The sky first: the heaviest job starts early.
    jobs.push_back({"sky/overcast_2k.hdr", [] { return make_sky(2048, 1024).encode_hdr(); }});

    // Textures the world-projected materials load by name (both _diff and _nor).
    _add_surface(jobs, "concrete", Pattern::Concrete, 1024, {0.62f, 0.61f, 0.58f, 1}, 2.0f);
    _add_surface(jobs, "brown_planks_03", Pattern::Planks, 1024, {0.52f, 0.38f, 0.25f, 1}, 3.0f);
    _add_surface(jobs, "concrete_panels", Pattern::Panels, 1024, {0.66f, 0.64f, 0.6f, 1}, 3.0f);
    _add_surface(jobs, "bitumen", Pattern::Bitumen, 512, {0.16f, 0.16f, 0.17f, 1}, 2.0f);
    _add_surface(jobs, "brown_mud_leaves_01", Pattern::Soil, 1024, {0.3f, 0.22f, 0.15f, 1}, 3.0f);
    _add_surface(jobs, "concrete_pavement", Pattern::Pavers, 1024, {0.58f, 0.57f, 0.54f, 1}, 3.0f);
    _add_surface(jobs, "brick_4", Pattern::Bricks, 1024, {0.55f, 0.3f, 0.22f, 1}, 3.0f);
    // The only surface written as PNG; both of its maps change format and extension together.
    _add_surface(jobs, "grime", Pattern::Grime, 512, {1, 1, 1, 1}, 1.5f, true);

    // Water normals and masks.
    jobs.push_back({"fx/water/wave_a.png", [] { return normal_from_height(_wave_height(512, 101, 4, 0.3f), 6.0f).encode_png(3); }});
    jobs.push_back({"fx/water/wave_b.png", [] { return normal_from_height(_wave_height(256, 202, 8, 0.4f), 5.0f).encode_png(3); }});
    jobs.push_back({"fx/water/wave_under.png", [] {
                        // Blurring the heights before taking normals removes the sharp crests, so
                        // this map has only soft swells.
                        return normal_from_height(blur(_wave_height(256, 303, 3, 0.2f), 3), 3.0f).encode_png(3);
                    }});
    jobs.push_back({"fx/water/macro.png", [] {
                        Canvas c(512, 512);
                        for (int y = 0; y < 512; ++y)
                            for (int x = 0; x < 512; ++x) {
                                const float n = fbm((float(x) + 0.5f) / 512.0f, (float(y) + 0.5f) / 512.0f, 3, 4, 404u);
                                c.set(x, y, {n, n, n, 1});
                            }
                        // One channel takes red alone, so the grey written to all three loses
                        // nothing.
                        return c.encode_png(1);
                    }});
    jobs.push_back({"fx/water/foam.png", [] {
                        Canvas c(512, 512);
                        for (int y = 0; y < 512; ++y)
                            for (int x = 0; x < 512; ++x) {
                                const float u = (float(x) + 0.5f) / 512.0f, v = (float(y) + 0.5f) / 512.0f;
                                // Two layers of cells, 12 and 28 across the tile. Whole counts
                                // keep the foam tiling.
                                const Cellular a = worley(u, v, 12, 505u), b = worley(u, v, 28, 506u);
                                // Bright where f2 - f1 is near zero, along the borders between
                                // cells, and dark inside them, which draws a net of foam lines.
                                const float lace = 1.0f - smoothstep(0.0f, 0.12f, a.f2 - a.f1);
                                const float fine = 1.0f - smoothstep(0.0f, 0.1f, b.f2 - b.f1);
                                const float k = clamp01(lace * 0.8f + fine * 0.5f) * (0.6f + 0.4f * fbm(u, v, 4, 3, 507u));
                                c.set(x, y, {k, k, k, 1});
                            }
                        return c.encode_png(1);
                    }});

    // Atmosphere.
    jobs.push_back({"fx/cloud_noise.png", [] {
                        Canvas c(512, 512);
                        for (int y = 0; y < 512; ++y)
                            for (int x = 0; x < 512; ++x) {
                                const float n = fbm((float(x) + 0.5f) / 512.0f, (float(y) + 0.5f) / 512.0f, 4, 6, 606u, 0.55f);
                                c.set(x, y, {n, n, n, 1});
                            }
                        return c.encode_png(1);
                    }});
    jobs.push_back({"fx/rain_streaks.png", [] {
                        // White all over with zero alpha; the streaks below change only alpha, so
                        // their edges cannot turn grey.
                        Canvas c(256, 512, {1, 1, 1, 0});
                        for (int i = 0; i < 90; ++i) {
                            const int x = int(hash3(i, 0, 707u) % 256u);
                            const int y0 = int(hash3(i, 1, 707u) % 512u);
                            // Streaks are 40 to 159 pixels long.
                            const int len = 40 + int(hash3(i, 2, 707u) % 120u);
                            const float a = 0.25f + 0.6f * hash_unit(i, 3, 707u);
                            for (int k = 0; k < len; ++k) {
                                const float t = float(k) / float(len);
                                const float fade = std::sin(t * PI);
                                // Wraps so the texture tiles downwards: a streak that starts at
                                // row 500 goes on from row 0 after row 511.
                                Rgba& p = c.at_wrap(x, y0 + k);
                                // Takes the larger alpha, so crossing streaks do not add up to a
                                // bright spot.
                                p.a = std::max(p.a, a * fade);
                            }
                        }
                        return c.encode_png(4);
                    }});
    jobs.push_back({"fx/flame_sheet.png", [] {
                        const int cell = 256;
                        Canvas c(cell * 4, cell * 4, {0, 0, 0, 1});
                        for (int f = 0; f < 16; ++f) {
                            const float phase = float(f) / 16.0f;
                            const int ox = (f % 4) * cell, oy = (f / 4) * cell;
                            // Leaves 4 black pixels around each frame, which keeps filtering from
                            // picking up the next one.
                            for (int y = 4; y < cell - 4; ++y)
                                for (int x = 4; x < cell - 4; ++x) {
                                    const float u = float(x) / float(cell), v = float(y) / float(cell);
                                    const float up = 1.0f - v;  // 0 at the base, 1 at the top
                                    // The flame is narrow at the base (about 0.07), about 0.15
                                    // halfway up, and closes to nothing at the top.
                                    const float width = 0.32f * (1.0f - up) * std::sqrt(std::max(0.0f, up * 1.6f + 0.05f));
                                    // Each frame reads the noise 1/16 of a tile further down, so
                                    // the pattern climbs and the sixteenth frame leads back into
                                    // the first.
                                    const float n = fbm(u, std::fmod(v + phase + 1.0f, 1.0f), 4, 4, 808u);
                                    // The sideways sway grows with height, so the base stays in
                                    // place while the tip flickers.
                                    const float dx = std::fabs(u - 0.5f + (n - 0.5f) * 0.25f * up);
                                    // The floor of 0.02 avoids a division by zero where the flame
                                    // closes.
                                    float k = clamp01(1.0f - dx / std::max(0.02f, width)) * (0.6f + 0.8f * n);
                                    k *= smoothstep(1.0f, 0.55f, up) * smoothstep(0.0f, 0.06f, up);
                                    k = clamp01(k * 1.4f);
                                    // Heat to colour in three parts, black to red to orange to
                                    // pale yellow. Neighbouring parts share their end colour at
                                    // 0.4 and 0.75, so no band shows.
                                    const Rgba col = k < 0.4f ? mix(Rgba{0, 0, 0, 1}, Rgba{0.7f, 0.12f, 0.02f, 1}, k / 0.4f)
                                                   : k < 0.75f ? mix(Rgba{0.7f, 0.12f, 0.02f, 1}, Rgba{1.0f, 0.55f, 0.1f, 1}, (k - 0.4f) / 0.35f)
                                                               : mix(Rgba{1.0f, 0.55f, 0.1f, 1}, Rgba{1.0f, 0.92f, 0.7f, 1}, (k - 0.75f) / 0.25f);
                                    c.set(ox + x, oy + y, col);
                                }
                        }
                        return c.encode_png(3);
                    }});

    // Foliage cards and their atlas.
    for (const AtlasRect& r : foliage_atlas_rects()) {
        // Copied out as a string and two ints because the job runs after this loop has ended.
        const std::string file = r.file;
        const int w = r.w, h = r.h;
        jobs.push_back({"fx/roof_life/" + file, [=] { return make_foliage_card(file, w, h).encode_png(4); }});
    }
    jobs.push_back({"fx/roof_life/foliage_atlas.png", [] {
                        Canvas atlas(2048, 2048, {0.2f, 0.3f, 0.12f, 0});
                        // Draws the cards afresh instead of reading the single files, so this job
                        // does not have to wait for them.
                        for (const AtlasRect& r : foliage_atlas_rects()) atlas.paste(make_foliage_card(r.file, r.w, r.h), r.x, r.y);
                        return atlas.encode_png(4);
                    }});
    for (int b = 0; b < 2; ++b)
        jobs.push_back({"fx/roof_life/banner_" + std::to_string(b) + ".png", [b] {
                            Canvas c = _paper(1024, 512, 900u + uint32_t(b), {0.88f, 0.87f, 0.82f, 1});
                            if (b == 0) {  // a printed bedsheet: stripes and small flowers
                                for (int y = 0; y < 512; ++y)
                                    for (int x = 0; x < 1024; ++x)
                                        if ((x / 48) % 2 == 0) c.blend(x, y, {0.55f, 0.68f, 0.8f, 1}, 0.55f);
                                for (int i = 0; i < 80; ++i)
                                    _disc(c, float(hash3(i, 0, 901u) % 1024u), float(hash3(i, 1, 901u) % 512u), 7.0f,
                                          {0.85f, 0.55f, 0.35f, 1});
                            } else {  // the stranded survivors' sheet: HELP in brushed red
                                const Field t = _text("HELP", 300);
                                draw_text(c, blur(t, 2), 512, 256, {0.62f, 0.08f, 0.06f, 1}, 940);
                            }
                            return c.encode_png(4);
                        }});

    // Street life: awning, notices, blade signs, rust drip.
    jobs.push_back({"fx/street_life/awning.png", [] {
                        const TexMaps m = make_pattern(Pattern::Weave, 512, 1001u, {0.8f, 0.8f, 0.78f, 1});
                        // The square weave is squeezed to half its height to fit the awning's 2:1
                        // shape.
                        Canvas c = m.albedo.resized(512, 256);
                        for (int y = 0; y < 256; ++y)
                            for (int x = 0; x < 512; ++x)
                                if ((x / 64) % 2 == 0) {
                                    Rgba p = c.get(x, y);
                                    // Multiplies instead of painting over, so the weave still
                                    // shows in the red stripes.
                                    c.set(x, y, {p.r * 0.75f, p.g * 0.25f, p.b * 0.2f, 1});
                                }
                        return c.encode_png(3);
                    }});
    jobs.push_back({"fx/street_life/notices.png", [] {
                        const char* titles[8] = {"FOR RENT", "MISSING", "NOTICE", "CLOSED", "EVACUATE", "LESSONS", "SALE", "LOST CAT"};
                        Canvas c(1024, 512, {0.3f, 0.3f, 0.3f, 0});
                        for (int i = 0; i < 8; ++i) {
                            const int ox = (i % 4) * 256, oy = (i / 4) * 256;
                            Canvas p = _paper(232, 232, 1100u + uint32_t(i), i == 7 ? Rgba{0.95f, 0.9f, 0.55f, 1} : Rgba{0.92f, 0.9f, 0.85f, 1});
                            draw_text(p, _text(titles[i], 40), 116, 32, {0.1f, 0.1f, 0.1f, 1}, 210);
                            if (i == 7) {  // the cat: a ginger head and ears
                                _disc(p, 116, 120, 48, {0.85f, 0.45f, 0.15f, 1});
                                _triangle(p, {74, 100}, {100, 80}, {80, 52}, {0.85f, 0.45f, 0.15f, 1});
                                _triangle(p, {158, 100}, {132, 80}, {152, 52}, {0.85f, 0.45f, 0.15f, 1});
                                _disc(p, 98, 112, 6, {0.15f, 0.3f, 0.1f, 1});
                                _disc(p, 134, 112, 6, {0.15f, 0.3f, 0.1f, 1});
                                _triangle(p, {110, 128}, {122, 128}, {116, 136}, {0.5f, 0.2f, 0.2f, 1});
                                draw_text(p, _text("BISCUIT - REWARD", 22, false), 116, 200, {0.1f, 0.1f, 0.1f, 1}, 210);
                            } else {
                                // Six grey bars stand in for lines of text, 150 to 189 pixels wide
                                // so that the right margin looks uneven.
                                for (int l = 0; l < 6; ++l)
                                    _fill_rect(p, 24, 70 + l * 24, 150 + int(hash3(l, i, 1200u) % 40u), 6, {0.3f, 0.3f, 0.3f, 1});
                            }
                            // Centres a 232-pixel sheet in its 256-pixel cell; the 12 pixels
                            // around it stay transparent.
                            c.paste(p, ox + 12, oy + 12);
                        }
                        return c.encode_png(4);
                    }});
    jobs.push_back({"fx/street_life/signs.png", [] {
                        const char* words[8] = {"PHARMACY", "CAFE", "HOTEL", "BAKERY", "BOOKS", "HARDWARE", "BAR", "TAXI"};
                        const Rgba boards[4] = {{0.1f, 0.35f, 0.2f, 1}, {0.55f, 0.1f, 0.08f, 1}, {0.1f, 0.15f, 0.35f, 1}, {0.2f, 0.2f, 0.2f, 1}};
                        Canvas c(1024, 1024);
                        for (int i = 0; i < 8; ++i) {
                            // Two columns and four rows of 512 x 256 boards; the four board
                            // colours are used twice.
                            const int ox = (i % 2) * 512, oy = (i / 2) * 256;
                            Canvas b = _paper(512, 256, 1300u + uint32_t(i), boards[i % 4]);
                            _fill_rect(b, 0, 0, 512, 10, {0.85f, 0.8f, 0.6f, 1});
                            _fill_rect(b, 0, 246, 512, 10, {0.85f, 0.8f, 0.6f, 1});
                            draw_text(b, _text(words[i], 120), 256, 128, {0.95f, 0.92f, 0.82f, 1}, 470);
                            c.paste(b, ox, oy);
                        }
                        return c.encode_png(3);
                    }});
    jobs.push_back({"fx/street_life/drip.png", [] {
                        Canvas c(64, 256, {0.4f, 0.2f, 0.08f, 0});
                        for (int y = 0; y < 256; ++y)
                            for (int x = 0; x < 64; ++x) {
                                const float u = float(x) / 64.0f, v = float(y) / 256.0f;
                                const float n = fbm(u, v * 0.25f, 8, 3, 1400u);
                                // Narrows from half the width at the top to about 0.05 at the
                                // bottom and never reaches zero, so the division below is defined.
                                const float width = 0.45f * (1.0f - v) + 0.05f;
                                const float k = clamp01(1.0f - std::fabs(u - 0.5f) / width) * (0.5f + 0.6f * n) * (1.0f - v * 0.8f);
                                c.set(x, y, {0.4f * (0.7f + 0.4f * n), 0.2f, 0.08f, clamp01(k)});
                            }
                        return c.encode_png(4);
                    }});

    // Spray marks: four tags and four messages, white on clear.
    jobs.push_back({"fx/urban/spray_atlas.png", [] { return make_spray_atlas().encode_png(4); }});

    // Shop stock labels: 4 x 4 cells.
    jobs.push_back({"textures/stock_atlas.png", [] {
                        struct Cell {
                            const char* text;
                            Rgba col;
                        };
                        // The position in the table decides the cell, left to right and then down:
                        // BEANS, at index 4, starts the second row.
                        const Cell cells[16] = {
                            {"PARACETAMOL", {0.9f, 0.9f, 0.92f, 1}}, {"BANDAGES", {0.85f, 0.9f, 0.95f, 1}},
                            {"IBUPROFEN", {0.95f, 0.88f, 0.85f, 1}}, {"SALINE", {0.75f, 0.85f, 0.95f, 1}},
                            {"BEANS", {0.8f, 0.35f, 0.2f, 1}},       {"SOUP", {0.85f, 0.2f, 0.15f, 1}},
                            {"TOMATO", {0.75f, 0.15f, 0.1f, 1}},     {"PEACHES", {0.95f, 0.65f, 0.25f, 1}},
                            {"RICE", {0.9f, 0.85f, 0.7f, 1}},        {"PASTA", {0.2f, 0.35f, 0.7f, 1}},
                            {"JUICE", {0.95f, 0.6f, 0.1f, 1}},       {"CEREAL", {0.9f, 0.75f, 0.2f, 1}},
                            {"PAINT", {0.8f, 0.2f, 0.2f, 1}},        {"NAILS", {0.55f, 0.55f, 0.6f, 1}},
                            {"SCREWS", {0.7f, 0.6f, 0.35f, 1}},      {"SAND", {0.75f, 0.65f, 0.45f, 1}},
                        };
                        Canvas c(1024, 1024);
                        for (int i = 0; i < 16; ++i) {
                            Canvas p = _paper(256, 256, 1600u + uint32_t(i), cells[i].col);
                            _fill_rect(p, 0, 96, 256, 64, {0.97f, 0.96f, 0.93f, 1});
                            // Centred at 128, the middle of the pale band from row 96 to 160, and
                            // limited to 236 pixels so long names stay inside the label.
                            draw_text(p, _text(cells[i].text, 40), 128, 128, {0.1f, 0.1f, 0.12f, 1}, 236);
                            _fill_rect(p, 0, 0, 256, 12, scale_rgb(cells[i].col, 0.6f));
                            c.paste(p, (i % 4) * 256, (i / 4) * 256);
                        }
                        return c.encode_png(3);
                    }});

    // The camp's SOS decal: a brushed mask with noisy edges, and its normal map.
    jobs.push_back({"props/sos_paint_bc.png", [] {
                        const Field m = make_sos_mask();
                        Canvas c(m.w, m.h);
                        // The paint has one colour throughout, and the mask goes into alpha, so
                        // only alpha shapes the letters.
                        for (int y = 0; y < m.h; ++y)
                            for (int x = 0; x < m.w; ++x) c.set(x, y, {0.92f, 0.9f, 0.86f, m.v[size_t(y) * size_t(m.w) + size_t(x)]});
                        return c.encode_png(4);
                    }});
    // Uses the same mask as the colour picture, so the relief lines up with the paint; the light
    // blur turns hard steps into slopes.
    jobs.push_back({"props/sos_paint_nm.png", [] { return normal_from_height(blur(make_sos_mask(), 1), 2.0f).encode_png(3); }});

    jobs.push_back({"characters/nurse/jacket_normal.png", [] {
                        const TexMaps m = make_pattern(Pattern::Weave, 512, 1800u, {1, 1, 1, 1});
                        return normal_from_height(m.height, 1.2f).encode_png(3);
                    }});

    // UI pictures: the title card and the placeholders of the captured pictures.
    const std::string title_font = [&] {
        const std::filesystem::path f = std::filesystem::path(options.font_dir) / "BigShoulders-Black.ttf";
        // Falls back to the usual bold font when no folder is given or the file is not in it. This
        // is settled while the list is built, and the job keeps its own copy of the path, so
        // options need not outlive the call.
        return !options.font_dir.empty() && std::filesystem::exists(f) ? f.string() : find_font(true);
    }();
    jobs.push_back({"ui/loading/title.png", [title_font] { return make_title_card(title_font, 1920, 1080).encode_png(3); }});
    struct Scene {
        const char* name;
        Rgba top, low, sea;
    };
    const Scene scenes[4] = {{"raft", {0.45f, 0.52f, 0.58f, 1}, {0.8f, 0.8f, 0.78f, 1}, {0.16f, 0.26f, 0.28f, 1}},
                             {"rescue", {0.5f, 0.6f, 0.7f, 1}, {0.9f, 0.88f, 0.8f, 1}, {0.18f, 0.3f, 0.34f, 1}},
                             {"dusk", {0.25f, 0.22f, 0.35f, 1}, {0.9f, 0.55f, 0.35f, 1}, {0.12f, 0.12f, 0.18f, 1}},
                             {"camp", {0.4f, 0.45f, 0.5f, 1}, {0.75f, 0.74f, 0.7f, 1}, {0.14f, 0.22f, 0.24f, 1}}};
    for (int i = 0; i < 4; ++i) {
        const Scene s = scenes[i];
        jobs.push_back({std::string("ui/loading/") + s.name + ".jpg", [s, i] {
                            return _sea_picture(1920, 1080, 2000u + uint32_t(i), s.top, s.low, s.sea).encode_jpg(88);
                        }});
        // Same colours as the loading picture, but seeds from 2100 instead of 2000, so the clouds
        // and waves differ.
        jobs.push_back({std::string("ui/loading/menu_") + s.name + ".jpg", [s, i] {
                            return _sea_picture(1920, 1080, 2100u + uint32_t(i), s.top, s.low, s.sea).encode_jpg(88);
                        }});
    }
    for (int i = 1; i <= 6; ++i) {
        // Reuses the four scenes in turn, starting with the second: s1 takes rescue, s4 raft and
        // s6 dusk again.
        const Scene s = scenes[i % 4];
        jobs.push_back({"ui/story/s" + std::to_string(i) + ".jpg", [s, i] {
                            return _sea_picture(1920, 1080, 2200u + uint32_t(i), s.top, s.low, s.sea).encode_jpg(85);
                        }});
    }
    const char* landmarks[4] = {"henge", "moai", "liberty", "tower"};
    for (int i = 0; i < 4; ++i) {
        const Scene s = scenes[i];
        // The landmark gives only the file name; the picture itself is a small sea view in the
        // colours of the scene with the same index.
        jobs.push_back({std::string("ui/postcards/") + landmarks[i] + ".jpg", [s, i] {
                            return _sea_picture(440, 236, 2300u + uint32_t(i), s.top, s.low, s.sea).encode_jpg(88);
                        }});
    }
    return jobs;
}

}  // namespace texgen

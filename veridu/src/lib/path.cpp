/*
 * Turns SVG path data into outlines made of lines and cubic curves. each_command cuts the text at
 * its letters and reads the numbers after each letter; path_outlines then consumes those numbers
 * in groups of the size the command takes. Relative coordinates, quadratic curves and arcs are
 * resolved on the way, so later steps meet just absolute lines and cubics. The pen position, the
 * start of the outline and the last control point carry over from command to command, so the
 * commands must be handled in text order.
 */
#include "veridu/outline.hpp"
#include "veridu/text.hpp"

#include <cmath>
#include <numbers>

namespace veridu {
namespace {

// "e" and "E" are left out because they occur inside numbers such as 1e5. Other letters end the
// numbers before them, even letters that path_outlines doesn't know.
bool command_letter(char c) {
    return ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) && c != 'E' && c != 'e';
}

// Arc arguments: the two flags are single digits, so "11" is two flags.
void arc_numbers(std::string_view t, std::vector<float>& out) {
    std::size_t i = 0;
    for (;;) {
        while (i < t.size()) {
            if (std::size_t n = white_at(t, i))
                i += n;
            else if (t[i] == ',')
                ++i;
            else
                break;
        }
        if (i >= t.size())
            return;
        std::size_t position = out.size() % 7;
        if (position == 3 || position == 4) {
            // Reading stops at a bad flag. Complete groups before it still count, because
            // path_outlines drops an unfinished one.
            if (t[i] != '0' && t[i] != '1')
                return;
            out.push_back(t[i] == '1' ? 1.0f : 0.0f);
            ++i;
            continue;
        }
        auto end = number_end(t, i);
        if (!end)
            return;
        out.push_back(to_float(t.substr(i, *end - i)));
        i = *end;
    }
}

// Calls `each` with every command letter and its numbers in turn, the numbers
// read into one buffer that serves every command.
template <class F> void each_command(std::string_view d, F&& each) {
    std::vector<float> args;
    std::size_t i = 0;
    // Anything ahead of the first command letter is skipped.
    while (i < d.size() && !command_letter(d[i]))
        ++i;
    while (i < d.size()) {
        char letter = d[i];
        std::size_t j = i + 1;
        while (j < d.size() && !command_letter(d[j]))
            ++j;
        std::string_view text = d.substr(i + 1, j - i - 1);
        args.clear();
        if (letter == 'A' || letter == 'a')
            arc_numbers(text, args);
        else
            numbers_into(text, args);
        each(letter, args);
        i = j;
    }
}

Point add(Point a, Point b) {
    return {a.x + b.x, a.y + b.y};
}

// Converts an arc from its two end points to a centre and angles, then adds cubic pieces to the
// list. g holds one group of arguments: two radii, the rotation in degrees, the large and sweep
// flags, and the end point, which the caller has already made absolute as p.
void arc(std::vector<Segment>& to, Point p0, const float* g, Point p) {
    double rx = std::fabs(g[0]), ry = std::fabs(g[1]);
    bool large = g[3] != 0, sweep = g[4] != 0;
    // A radius of zero or end points that coincide define no ellipse, and would lead to divisions
    // by zero below.
    if (rx < 1e-6 || ry < 1e-6 || std::fabs(p0.x - p.x) + std::fabs(p0.y - p.y) < 1e-9) {
        to.push_back(Line{p});
        return;
    }
    double phi = g[2] * std::numbers::pi / 180.0;
    double cs = std::cos(phi), sn = std::sin(phi);
    double hx = (p0.x - p.x) / 2.0, hy = (p0.y - p.y) / 2.0;
    // Half the chord, turned into the ellipse's own axes, where the rotation drops out of the
    // sums.
    double x1 = cs * hx + sn * hy, y1 = -sn * hx + cs * hy;
    double lambda = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
    // Above 1 the ellipse is too small to reach both points, so both radii grow by the same
    // factor. A chord of 10 with radii of 4 gives 25/16, a factor of 1.25 and radii of 5.
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    double coef = 0;
    // When the radii have just been enlarged the difference is zero in theory, and rounding may
    // push it below; the max keeps the square root real.
    if (den > 0)
        coef = std::sqrt(std::max((rx * rx * ry * ry - den) / den, 0.0));
    // Two ellipses of this size pass through both points; the sign picks the centre that the two
    // flags ask for.
    if (large == sweep)
        coef = -coef;
    double cxp = coef * rx * y1 / ry, cyp = -coef * ry * x1 / rx;
    double cx = cs * cxp - sn * cyp + (p0.x + p.x) / 2.0;
    double cy = sn * cxp + cs * cyp + (p0.y + p.y) / 2.0;
    double ux = (x1 - cxp) / rx, uy = (y1 - cyp) / ry;
    double vx = (-x1 - cxp) / rx, vy = (-y1 - cyp) / ry;
    double theta = std::atan2(uy, ux);
    double delta = std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    // atan2 gives an angle within half a turn either way. A full turn is added or taken off until
    // its sign matches the sweep: 90 degrees against the sweep becomes -270.
    if (!sweep && delta > 0)
        delta -= 2 * std::numbers::pi;
    else if (sweep && delta < 0)
        delta += 2 * std::numbers::pi;
    if (!std::isfinite(delta) || !std::isfinite(cx) || !std::isfinite(cy)) {
        to.push_back(Line{p});
        return;
    }
    // No piece spans more than a quarter turn, which keeps a cubic close to the ellipse. An arc of
    // 270 degrees takes three.
    int n = std::max(1, static_cast<int>(std::ceil(std::fabs(delta) / (std::numbers::pi / 2))));
    // t is how far the control points sit along the tangents, about 0.5523 for a quarter turn.
    double step = delta / n, t = 4.0 / 3.0 * std::tan(step / 4);
    auto e = [&](double a) {
        double ex = rx * std::cos(a), ey = ry * std::sin(a);
        return Point{float(cx + cs * ex - sn * ey), float(cy + sn * ex + cs * ey)};
    };
    auto dv = [&](double a) {
        double dx = -rx * std::sin(a), dy = ry * std::cos(a);
        return Point{float(cs * dx - sn * dy), float(sn * dx + cs * dy)};
    };
    for (int k = 0; k < n; ++k) {
        double a = theta + k * step, b = theta + (k + 1) * step;
        // The last piece ends on p itself, not on a computed point, so rounding leaves no gap
        // before the next segment.
        Point ea = e(a), eb = k == n - 1 ? p : e(b), da = dv(a), db = dv(b);
        to.push_back(Cubic{{float(ea.x + t * da.x), float(ea.y + t * da.y)},
                           {float(eb.x - t * db.x), float(eb.y - t * db.y)},
                           eb});
    }
}

} // namespace

std::vector<Outline> path_outlines(std::string_view d) {
    std::vector<Outline> out;
    Point current, start, reflection;
    bool open = false;
    enum class Reflect { None, Cubic, Quadratic } remembered = Reflect::None;

    each_command(d, [&](char letter, const std::vector<float>& args) {
        bool relative = letter >= 'a' && letter <= 'z';
        char c = relative ? static_cast<char>(letter - 'a' + 'A') : letter;
        if (c == 'Z') {
            // Z takes the pen back to the start of the outline. With open cleared, a drawing
            // command that follows without an M begins a new outline there.
            current = start;
            if (open)
                out.back().closed = true;
            open = false;
            remembered = Reflect::None;
            return;
        }
        std::size_t size = c == 'M' || c == 'L' || c == 'T' ? 2
                           : c == 'H' || c == 'V'           ? 1
                           : c == 'C'                       ? 6
                           : c == 'S' || c == 'Q'           ? 4
                           : c == 'A'                       ? 7
                                                            : 0;
        if (size == 0)
            return;
        // Integer division drops an unfinished group: "L 10 20 30" draws one line.
        std::size_t groups = args.size() / size;
        for (std::size_t gi = 0; gi < groups; ++gi) {
            const float* g = args.data() + gi * size;
            Point base = relative ? current : Point{};
            auto pt = [&](std::size_t i) { return add(base, {g[i], g[i + 1]}); };
            // Only the first pair of an M moves the pen; later pairs are lines. "m 10 10 5 0"
            // after nothing else starts at 10,10 and draws to 15,10, since base is taken afresh
            // for each group.
            if (c == 'M' && gi == 0) {
                Outline o;
                o.start = pt(0);
                out.push_back(std::move(o));
                current = start = pt(0);
                open = true;
                remembered = Reflect::None;
                continue;
            }
            if (!open) {
                Outline o;
                o.start = current;
                out.push_back(std::move(o));
                start = current;
                open = true;
            }
            // Taken after the push above, which could have moved the outlines in memory and left
            // the reference dangling.
            auto& segs = out.back().segments;
            Point end;
            Reflect next = Reflect::None;
            switch (c) {
            case 'M':
            case 'L':
                end = pt(0);
                segs.push_back(Line{end});
                break;
            case 'H':
                end = {relative ? current.x + g[0] : g[0], current.y};
                segs.push_back(Line{end});
                break;
            case 'V':
                end = {current.x, relative ? current.y + g[0] : g[0]};
                segs.push_back(Line{end});
                break;
            case 'C':
            case 'S': {
                Point c1, c2;
                if (c == 'C') {
                    c1 = pt(0);
                    c2 = pt(2);
                    end = pt(4);
                } else {
                    // The previous control point is mirrored through the pen: with the pen at
                    // 10,10 and the control at 8,6 the new one is 12,14. Without a cubic just
                    // before, the pen itself serves.
                    c1 = remembered == Reflect::Cubic
                             ? Point{2 * current.x - reflection.x, 2 * current.y - reflection.y}
                             : current;
                    c2 = pt(0);
                    end = pt(2);
                }
                segs.push_back(Cubic{c1, c2, end});
                reflection = c2;
                next = Reflect::Cubic;
                break;
            }
            case 'Q':
            case 'T': {
                Point q;
                if (c == 'Q') {
                    q = pt(0);
                    end = pt(2);
                } else {
                    q = remembered == Reflect::Quadratic
                            ? Point{2 * current.x - reflection.x, 2 * current.y - reflection.y}
                            : current;
                    end = pt(0);
                }
                // The same curve as a cubic: each control point lies two thirds of the way from
                // its end to q. From 0,0 over 3,6 to 6,0 they are 2,4 and 4,4.
                segs.push_back(Cubic{
                    {current.x + 2.0f / 3.0f * (q.x - current.x),
                     current.y + 2.0f / 3.0f * (q.y - current.y)},
                    {end.x + 2.0f / 3.0f * (q.x - end.x), end.y + 2.0f / 3.0f * (q.y - end.y)},
                    end});
                // T stores the control point it worked out, so a chain of T commands keeps
                // mirroring.
                reflection = q;
                next = Reflect::Quadratic;
                break;
            }
            case 'A':
                end = pt(5);
                arc(segs, current, g, end);
                break;
            }
            // Lines and arcs leave None here, so an S or T after them has nothing to mirror. The
            // pen moves last because the cases above still need the old position.
            remembered = next;
            current = end;
        }
    });
    return out;
}

} // namespace veridu

// Packed vertex coordinates, the layout OpenGL's vertex arrays take, and the
// one place where they are filled and measured.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/parallel.h"

// The doubles of a vertex array. Made without being set (the vertex data is
// written right after, and clearing hundreds of megabytes first would cost
// as much again), in huge pages where the system gives them. Reads like a
// std::vector<double> of fixed size; writing through the non-const
// accessors forgets the extents found when the array was filled.
class CVertexCoords {
public:
    using value_type = double;
    using iterator = double*;
    using const_iterator = const double*;

    CVertexCoords() = default;
    explicit CVertexCoords(std::size_t size);
    // Takes the values, and their count as its size.
    CVertexCoords& operator=(const std::vector<double>& values);

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const double* data() const { return values_.get(); }
    double* data() { return Written(); }
    double operator[](std::size_t i) const { return values_[i]; }
    double& operator[](std::size_t i) { return Written()[i]; }
    const double* begin() const { return data(); }
    const double* end() const { return data() + size_; }
    double* begin() { return Written(); }
    double* end() { return Written() + size_; }

    friend bool operator==(const CVertexCoords& a, const std::vector<double>& b);

private:
    friend class CVertexArray;
    double* Written()
    {
        measured_ = false;
        return values_.get();
    }

    std::unique_ptr<double[]> values_;
    std::size_t size_ = 0;
    bool measured_ = false;  // the extents of the fill still hold
};

// Whether the dim coordinates at p are all finite numbers.
inline bool IsFiniteVertex(const double* p, std::int32_t dim)
{
    bool finite = true;
    for (std::int32_t c = 0; c < dim; ++c) finite = finite && std::isfinite(p[c]);
    return finite;
}

// vertexCount vertices of dim (2 or 3) doubles each, packed without gaps:
// coordinate c of vertex k is coords[k * dim + c]. The creator fills them,
// through Fill, which also counts in nonFinite the vertices with a
// coordinate that is not a finite number. The coordinates are measured from
// origin, a point in model coordinates: (0, 0, 0) unless MoveOrigin moved
// it; both are the model's times 2^scaleExponent once Scale scaled them.
class CVertexArray {
public:
    CVertexArray(std::int32_t dimIn, std::uint32_t vertexCountIn);
    virtual ~CVertexArray() = default;
    CVertexArray(const CVertexArray&) = delete;
    CVertexArray& operator=(const CVertexArray&) = delete;
    CVertexArray(CVertexArray&&) = default;
    CVertexArray& operator=(CVertexArray&&) = default;

    // Extents of the vertices along the rows of rotation (nine values, row
    // after row) and the centre of that box turned back to model
    // coordinates (origin added). Only vertices whose coordinates are all
    // finite count; with none every result is 0. For the identity, the
    // rotation the scene is fitted with, the box that Fill gathered is used,
    // which gives exactly what the walk over the vertices would.
    void GetExtents(const std::array<double, 9>& rotation, double& sizeX, double& sizeY,
                    double& sizeZ, double& centerX, double& centerY, double& centerZ) const;

    // Fills the vertices of items items, perItem consecutive vertices each:
    // write(i, out) writes the perItem * dim coordinates of item i to out,
    // or gives false, writing nothing, for an item it refuses. Large arrays
    // are filled on every core. Gives the first item refused (the one a fill
    // in order would have stopped at), or items when none was. The extents
    // in the frame of kFillFrame are gathered on the way.
    template <typename Write>
    std::size_t Fill(std::size_t items, std::uint32_t perItem, Write&& write);

    // Whether every coordinate of vertex k is a finite number.
    bool IsFinite(std::uint32_t k) const
    {
        return IsFiniteVertex(coords.data() + std::size_t{k} * static_cast<std::size_t>(dim), dim);
    }

    // Measures the coordinates from the model point to instead: to - origin
    // is taken from every vertex, in double precision, and origin becomes
    // to (for dim 2 its z is not used). For a model far from its own origin
    // the vertices then hold small numbers that single precision keeps.
    void MoveOrigin(const std::array<double, 3>& to);

    // Multiplies every coordinate, and origin, by 2^exponent, which loses
    // nothing: for a scene too large (or too small) for single precision,
    // drawn at a size near 1 (AssembleScene). Coordinates that are not
    // finite stay so.
    void Scale(int exponent);

    CVertexCoords coords;
    std::int32_t dim;
    std::uint32_t vertexCount;
    std::uint32_t nonFinite = 0;            // vertices with a coordinate not finite
    std::array<double, 3> origin{0, 0, 0};  // the model point coordinates start from
    // The coordinates (and origin) are the model's times 2^scaleExponent
    // (Scale); 0 but for a scene too large or too small for single precision.
    int scaleExponent = 0;

    // The rotation the scene is fitted with, bit for bit: about z by 0, so
    // cos 0, -sin 0 (which is -0.0), 0 in the first row. Fill measures the
    // vertices in its frame, and GetExtents takes that box for it.
    static constexpr std::array<double, 9> kFillFrame = {1.0, -0.0, 0.0, 0.0, 1.0,
                                                         0.0, 0.0,  0.0, 1.0};

private:
    // Smallest and largest coordinates along the three axes of a frame.
    struct Box {
        std::array<double, 3> lo;
        std::array<double, 3> hi;
    };

    // The coordinates of a vertex in the frame of m (row after row); a 2D
    // vertex has no z terms.
    static void Turn(const std::array<double, 9>& m, const double* p, bool hasZ, double t[3])
    {
        t[0] = m[0] * p[0] + m[1] * p[1];
        t[1] = m[3] * p[0] + m[4] * p[1];
        t[2] = m[6] * p[0] + m[7] * p[1];
        if (hasZ) {
            t[0] += m[2] * p[2];
            t[1] += m[5] * p[2];
            t[2] += m[8] * p[2];
        }
    }
    // The box of one vertex, as GetExtents opens it with the first.
    static Box Open(const double t[3]) { return Box{{t[0], t[1], t[2]}, {t[0], t[1], t[2]}}; }
    // A box no vertex has widened yet.
    static Box Empty();
    // The walk's rule: a value replaces an end only where it lies strictly
    // beyond it, so a NaN never does and, of equal values, the first stays.
    static void Widen(Box& box, const double t[3])
    {
        for (int a = 0; a < 3; ++a) {
            if (t[a] > box.hi[a]) box.hi[a] = t[a];
            if (t[a] < box.lo[a]) box.lo[a] = t[a];
        }
    }
    // Lays the box of later vertices onto into by the same rule. The first
    // slice's box opens with the array's first vertex, the others' open
    // empty; uniting them in slice order gives the box of one walk in order.
    static void Unite(Box& into, const Box& later)
    {
        for (int a = 0; a < 3; ++a) {
            if (later.hi[a] > into.hi[a]) into.hi[a] = later.hi[a];
            if (later.lo[a] < into.lo[a]) into.lo[a] = later.lo[a];
        }
    }
    // Whether both ends of a box are finite along every axis.
    static bool IsFiniteBox(const Box& box)
    {
        bool finite = true;
        for (int a = 0; a < 3; ++a) {
            finite = finite && std::isfinite(box.lo[a]) && std::isfinite(box.hi[a]);
        }
        return finite;
    }
    // The centre of the vertices' box into model coordinates.
    void AddOrigin(double& centerX, double& centerY, double& centerZ) const;
    // Sizes and centre of a box in the frame of m.
    static void Report(const std::array<double, 9>& m, const Box& box, double& sizeX, double& sizeY,
                       double& sizeZ, double& centerX, double& centerY, double& centerZ);

    Box fillBox_{};
};

template <typename Write>
std::size_t CVertexArray::Fill(std::size_t items, std::uint32_t perItem, Write&& write)
{
    // Below this many items a slice costs more in hand-over than it saves.
    constexpr std::size_t kMinItemsPerSlice = std::size_t{1} << 15;
    const auto vertexStride = static_cast<std::size_t>(dim);
    const std::size_t itemStride = std::size_t{perItem} * vertexStride;
    const bool hasZ = dim == 3;
    double* out = coords.data();
    const int sliceNum = field::SliceCount(items, kMinItemsPerSlice);
    std::vector<Box> boxes(static_cast<std::size_t>(sliceNum), Empty());
    std::vector<std::size_t> refused(static_cast<std::size_t>(sliceNum), items);
    std::vector<std::uint32_t> nonFiniteOf(static_cast<std::size_t>(sliceNum), 0);
    field::ForEachSlice(sliceNum, [&](int s) {
        const std::size_t first = field::SliceBegin(items, sliceNum, s);
        const std::size_t end = field::SliceBegin(items, sliceNum, s + 1);
        Box box = Empty();
        std::uint32_t notFinite = 0;
        for (std::size_t i = first; i < end; ++i) {
            double* item = out + i * itemStride;
            if (!write(i, item)) {
                refused[static_cast<std::size_t>(s)] = i;
                return;
            }
            for (std::uint32_t k = 0; k < perItem; ++k) {
                double t[3];
                Turn(kFillFrame, item + k * vertexStride, hasZ, t);
                // In this frame a coordinate that is not finite leaves a
                // NaN in the first or the second turned one (NaN, or 0
                // times an infinity), and a finite vertex turns into
                // itself.
                notFinite += (t[0] != t[0] || t[1] != t[1]) ? 1 : 0;
                if (i == 0 && k == 0) {
                    box = Open(t);
                } else {
                    Widen(box, t);
                }
            }
        }
        boxes[static_cast<std::size_t>(s)] = box;
        nonFiniteOf[static_cast<std::size_t>(s)] = notFinite;
    });
    for (std::size_t r : refused) {
        if (r < items) return r;
    }
    nonFinite = 0;
    for (const std::uint32_t count : nonFiniteOf) nonFinite += count;
    if (items > 0 && perItem > 0) {
        fillBox_ = boxes[0];
        for (std::size_t s = 1; s < boxes.size(); ++s) Unite(fillBox_, boxes[s]);
        // a box that is not finite holds vertices that are not (see
        // GetExtents), which a walk over the finite ones leaves out
        coords.measured_ = IsFiniteBox(fillBox_);
    }
    return items;
}

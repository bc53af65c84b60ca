#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

/** Rasterises waveform bands and lines one pixel column at a time into a reused image, over a
    backdrop; what else lies over the waveform is drawn on the same image, which is then drawn
    once, so that each pixel of the area is blended into the target once.

    A filled and stroked outline over thousands of jagged columns makes the framework's path
    renderer sort and merge hundreds of edges per row; here each column's coverage is worked
    out directly from the two edges crossing it (the exact area between two straight lines,
    the 1 px stroke added as half its thickness on each side), so the cost follows the pixels.

    The layer has the device resolution of the context it is drawn into (the physical scale,
    rounded up to a whole number), so it stays sharp at 2x. Its memory is kept from paint to
    paint and only grows; nothing else allocates. Message thread only.
*/
class WaveformCoverageMask
{
public:
    /** Starts a layer over area (user space), clipped to what g can still draw, filled with
        backdrop; what is added is drawn in colour over it. False when nothing of the area is
        visible: draw nothing then. */
    bool begin (juce::Graphics& g, juce::Rectangle<int> area, juce::Colour colour, juce::Colour backdrop);

    /** Adds the region between the line through (left + k x step, tops[k]) and the one through
        (left + k x step, bottoms[k]), k = 0 .. count - 1 (tops[k] <= bottoms[k]), outlined by a
        1 px stroke including both closing sides; only pixels inside laneClip are touched. */
    void addBand (juce::Rectangle<int> laneClip, float left, float step, const float* tops, const float* bottoms,
                  uint32_t count);

    /** Adds a 1 px line through (left + k x step, ys[k]), k = 0 .. count - 1, inside laneClip. */
    void addLine (juce::Rectangle<int> laneClip, float left, float step, const float* ys, uint32_t count);

    /** Adds a line of the given thickness (user px) through points (user space, x never
        decreasing), inside laneClip, shaped as a stroke with mitred joints and flat ends: a
        joint whose mitre would reach more than three thicknesses out is cut flat. A vertical
        step (or a steep one narrower than half the thickness) is drawn as a bar as wide as the
        line reaching half the thickness past both ends. */
    void addPolyline (juce::Rectangle<int> laneClip, const juce::Point<float>* points, size_t count, float thickness);

    //==============================================================================
    /** Starts collecting coverage only, over the whole of area at scale image pixels per user
        pixel (1 to 4), for a caller that composes the pixels itself from getCoveredRows and
        coverageAt; render, shadeHorizontally and draw are not used then. Nothing is allocated
        once the memory has grown. False for an empty area. */
    bool beginCoverage (juce::Rectangle<int> area, int scale);

    /** The part of the area begin or beginCoverage kept (user space). */
    juce::Rectangle<int> getArea() const noexcept { return userArea; }
    /** Image pixels per user pixel of the area. */
    int getScale() const noexcept { return scale; }
    /** The rows of an image column that coverage was written to, [first, second); empty when
        none. */
    std::pair<int, int> getCoveredRows (int imageColumn) const noexcept { return coveredRows[(size_t) imageColumn]; }
    /** Coverage of an image pixel, 0 .. 255. */
    uint8_t coverageAt (int imageColumn, int imageRow) const noexcept
    {
        return coverage[(size_t) imageRow * (size_t) width + (size_t) imageColumn];
    }

    /** Turns what was added into pixels (once) and returns the layer's image, to draw more on
        it through getUserToImage. Adding after this has no effect. */
    juce::Image& render();

    /** Maps the user space given to begin onto the image. */
    juce::AffineTransform getUserToImage() const;

    /** Darkens area (user space) with shade, its alpha running from leftAlpha at the left edge
        to rightAlpha at the right, over what the image holds. */
    void shadeHorizontally (juce::Rectangle<float> area, juce::Colour shade, float leftAlpha, float rightAlpha);

    /** Draws the layer. */
    void draw (juce::Graphics& g);

    /** Whole image pixels per user pixel for a layer drawn into g: its physical scale rounded
        up (a fractional display scale is resampled on drawing), 1 to 4. */
    static int deviceScaleOf (juce::Graphics& g);

private:
    //==============================================================================
    /** Part of one edge over a piece of a pixel column: a straight line from lo to hi (its
        lowest and highest y over the piece), limited to no less (top edge) or no more (bottom
        edge) than limit. */
    struct EdgePiece
    {
        float lo, hi, limit;
    };

    /** A segment of a stroked line, image space. */
    struct StrokeSegment
    {
        juce::Point<float> a, b, direction; ///< ends, unit direction
        float length;
        float reach;  ///< how far the stroke's strip reaches above and below the line; 0 drawn upright
        float corner; ///< how far above and below its end a flat end's corners lie
    };

    struct LaneRange
    {
        int columnStart, columnEnd, rowStart, rowEnd;
    };

    /** Sets up the coverage of the area (user space, already clipped) at a scale. */
    void startCoverage (juce::Rectangle<int> area, int imageScale);
    bool toLaneRange (juce::Rectangle<int> laneClip, LaneRange& range) const;
    /** Adds a piece of width (share of a column) between top and bottom to column. */
    void addPiece (const LaneRange& lane, int column, float width, const EdgePiece& top, const EdgePiece& bottom);
    /** Writes the column being accumulated into the mask and starts column next. */
    void flushColumn (int next);
    /** Adds a straight piece of band from device x xa to xb, its edges running from (topA,
        bottomA) to (topB, bottomB), widened by a stroke of half thickness halfStroke, split
        over the pixel columns it crosses. */
    void addSegment (const LaneRange& lane, float xa, float xb, float topA, float topB, float bottomA, float bottomB,
                     float halfStroke);
    /** The same with the ink kept at or below topLimit and at or above bottomLimit. */
    void addSegment (const LaneRange& lane, float xa, float xb, float topA, float topB, float bottomA, float bottomB,
                     float halfStroke, float topLimit, float bottomLimit);

    juce::Image mask; ///< the backdrop with the colour drawn over it at each pixel's coverage
    std::array<juce::PixelARGB, 256> overBackdrop; ///< the colour at coverage 0 .. 255 over the backdrop
    std::vector<uint8_t> coverage; ///< one byte per pixel of the image, row by row: cheap to write by columns
    std::vector<std::pair<int, int>> coveredRows; ///< per column of the area: the rows coverage was written to
    juce::Rectangle<int> userArea; ///< what the mask covers, user space
    int scale = 1; ///< image pixels per user pixel
    int width = 0, height = 0;             ///< the area in image pixels
    std::vector<juce::PixelARGB> shadeRow; ///< one row of a shade, premultiplied
    std::vector<juce::uint32> shadeSource, shadeInverse; ///< the same as packed pixels, and 256 - their alpha
    std::vector<float> column; ///< shares of the column being accumulated, one per image row
    std::vector<StrokeSegment> strokeSegments; ///< the line addPolyline draws
    int currentColumn = -1;
    int touchedStart = 0, touchedEnd = 0; ///< rows of column written so far
    int fullRunStart = 0, fullRunEnd = 0; ///< rows a single piece covers whole, kept out of column
    bool rendered = false;
    uint8_t* pixels = nullptr;            ///< the mask's first row (a software image's memory stays put)
    int lineStride = 0;
};

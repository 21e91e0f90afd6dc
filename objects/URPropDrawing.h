#pragma once
// The drawing annotations of a picture object and how they are animated.

#include "core/URPropBase.h"
#include "objects/URDrawTools.h"
#include "platform/render/Bitmap.h"

class TRPropDrawing : public TRPropBase {
public:
    // The speeds in percent the frame offers. A file's speed above them is held to the fastest;
    // one of 0 or below is kept and draws as 100.
    static constexpr std::int32_t MinDrawingSpeed = 25;
    static constexpr std::int32_t MaxDrawingSpeed = 400;

    TRPropDrawing();

    bool FAnimate = false;
    std::int32_t FSpeed = 100; // percent
    std::int32_t FEase = 0;
    TRDrawToolEditorArray FTools;

    void VisitFields(TRPropFields& fields) override;
    // Every child element is a tool and every child of a tool a point, whatever their names;
    // missing values read as 0 and every value is held to its range. The tools are always
    // replaced, also when pasting. Throws TRDamagedProject (keeping the tools) for more than
    // MaxDrawingTools tools or MaxDrawingPoints points.
    void ReadXml(const TRXmlNode& element, bool paste) override;
    std::size_t MostChildElements() const override { return MaxDrawingTools + MaxDrawingPoints; }

    void ClearTools() { FTools.clear(); }
    bool HasPoints() const { return !FTools.empty(); }
    // The speed and easing the tools are drawn with.
    TRDrawPace Pace() const { return {float(FSpeed) / 100, FEase}; }
    // Milliseconds that drawing every tool takes.
    std::int32_t DrawDuration() const;
    // `source` with the annotations drawn over it into `destination`, as far as `drawTime` ms
    // of strokes reach (DrawEverything: all). The destination is kept while it has the source's
    // size and made anew otherwise; it stays nullptr when it cannot be made. Runs inside or
    // outside the scene context's drawing pass and leaves that pass as it found it.
    void DrawTo(const platform::render::BitmapPtr& source, std::int32_t drawTime,
                platform::render::BitmapPtr& destination) const;

protected:
    void WriteChildren(TRXmlOut& out) const override;
};

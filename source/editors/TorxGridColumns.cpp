/*
 * Describes the columns of the image grids as data: caption, width, cell kind and a way to reach
 * the value in an image. Small builders fill exactly the accessor that suits the kind, and the
 * public functions list the columns in display order. Numbers and flags are reached by address, so
 * a cell can be read and written through the same accessor, while texts are computed and have
 * nothing to write to.
 */
#include "TorxGridColumns.h"

#include "TbqNumberText.h"
#include "TorxImage.h"

namespace
{
using Kind = TorxGridCellKind;

// The function returns the address of a double inside the image, so the pointer is good only as
// long as that image. The lambdas passed in capture nothing, which lets them convert to a plain
// function pointer.
TorxGridColumn Number(const char* caption, int width, double* (*field)(TorxImage&))
{
    return {wxString::FromUTF8(caption), width, Kind::Number, field, nullptr, nullptr};
}

// Takes a pointer to member, so one builder serves every bool of an image; the lambda captures it
// and yields the flag's address in the image at hand.
TorxGridColumn Flag(const wxString& caption, int width, bool TorxImage::*flag)
{
    return {caption, width, Kind::Bool, nullptr, [flag](TorxImage& image) { return &(image.*flag); }, nullptr};
}

// For the UTF-8 literals of this code: they are decoded explicitly, as a plain conversion to
// wxString would depend on the locale.
TorxGridColumn Flag(const char* caption, int width, bool TorxImage::*flag)
{
    return Flag(wxString::FromUTF8(caption), width, flag);
}

// Only the last accessor is set, so the cell has a text but no address to write to.
TorxGridColumn Text(const char* caption, int width, wxString (*text)(const TorxImage&))
{
    return {wxString::FromUTF8(caption), width, Kind::Text, nullptr, nullptr, text};
}

// A number the user reads but does not edit.
TorxGridColumn ReadOnlyNumber(const char* caption, int width, wxString (*text)(const TorxImage&))
{
    // The kind is still Number, but both address accessors are null; only the text function tells
    // it from an editable number.
    return {wxString::FromUTF8(caption), width, Kind::Number, nullptr, nullptr, text};
}

// Camera data that is not known shows nothing.
wxString Known(double value)
{
    // Only negative values count as unknown: -1 gives an empty cell, 0 is shown as a number.
    return value < 0.0 ? wxString() : FormatGeneral(value, 6);
}

// For columns that have no text to show but still carry a text function.
wxString Nothing(const TorxImage&)
{
    return wxString();
}

// The thumbnail column "图像", 120 pixels wide.
TorxGridColumn Thumbnail()
{
    return {wxString::FromUTF8("图像"), 120, Kind::Thumbnail, nullptr, nullptr, Nothing};
}
}

std::vector<TorxGridColumn> ImageParamsColumns()
{
    // The lens type column has no accessor at all, so its kind alone must tell the grid what to
    // show. Exposure compensation does not go through Known, because a negative value is genuine
    // there. White balance uses exposureParams[0] for red and [1] for blue; with red 0.2 and blue
    // 0.1, green shows -0.3. Elements 2 and 3 are flare and EV, so the display order is not the
    // array's order.
    return {
        Thumbnail(),
        Text("扭曲", 120, Nothing),
        Flag("链接", 40, &TorxImage::linkToPrevious),
        Number("X 轴", 50, [](TorxImage& i) { return &i.yaw; }),
        Number("Y 轴", 50, [](TorxImage& i) { return &i.pitch; }),
        Number("Z 轴", 50, [](TorxImage& i) { return &i.roll; }),
        {wxString::FromUTF8("镜头类型"), 100, Kind::LensType, nullptr, nullptr, nullptr},
        Number("视角", 50, [](TorxImage& i) { return &i.lens.hfov; }),
        Number("a", 50, [](TorxImage& i) { return &i.lens.a; }),
        Number("b", 50, [](TorxImage& i) { return &i.lens.b; }),
        Number("c", 50, [](TorxImage& i) { return &i.lens.c; }),
        Number("水平位移", 50, [](TorxImage& i) { return &i.shift.first; }),
        Number("垂直位移", 50, [](TorxImage& i) { return &i.shift.second; }),
        Number("水平修剪", 50, [](TorxImage& i) { return &i.shear.first; }),
        Number("垂直修剪", 50, [](TorxImage& i) { return &i.shear.second; }),
        ReadOnlyNumber("曝光", 50, [](const TorxImage& i) { return Known(i.metadata.exposureTime); }),
        ReadOnlyNumber("光圈", 50, [](const TorxImage& i) { return Known(i.metadata.aperture); }),
        ReadOnlyNumber("ISO", 50, [](const TorxImage& i) { return Known(i.metadata.iso); }),
        Number("EV", 50, [](TorxImage& i) { return &i.exposureParams[3]; }),
        ReadOnlyNumber("曝光补偿", 50, [](const TorxImage& i) { return FormatGeneral(i.metadata.exposureBias, 6); }),
        Number("白平衡红", 50, [](TorxImage& i) { return &i.exposureParams[0]; }),
        // Green is what red and blue leave: the photometric correction has no value of its own for it.
        // Subtracting from 0 keeps a zero positive where negating it would show "-0".
        ReadOnlyNumber("白平衡绿", 50,
             [](const TorxImage& i) { return FormatGeneral(0.0 - i.exposureParams[0] - i.exposureParams[1], 6); }),
        Number("白平衡蓝", 50, [](TorxImage& i) { return &i.exposureParams[1]; }),
        Number("耀斑", 50, [](TorxImage& i) { return &i.exposureParams[2]; }),
        Number("混合优先级", 80, [](TorxImage& i) { return &i.blendWeight; }),
        Number("VP X", 50, [](TorxImage& i) { return &i.viewpoint[0]; }),
        Number("VP Y", 50, [](TorxImage& i) { return &i.viewpoint[1]; }),
        Number("VP Z", 50, [](TorxImage& i) { return &i.viewpoint[2]; }),
        Number("VP 摇摄", 50, [](TorxImage& i) { return &i.viewpoint[3]; }),
        Number("VP 倾斜", 50, [](TorxImage& i) { return &i.viewpoint[4]; }),
    };
}

std::vector<TorxGridColumn> SourceImagesColumns()
{
    // Width and height are integers, so they go through text functions; Number needs the address
    // of a double.
    return {
        Thumbnail(),
        Text("文件", 400, [](const TorxImage& i) { return i.fileName.Get(); }),
        ReadOnlyNumber("宽度", 60, [](const TorxImage& i) { return IntToString(i.width); }),
        ReadOnlyNumber("高度", 60, [](const TorxImage& i) { return IntToString(i.height); }),
    };
}

std::vector<TorxGridColumn> OptimizerColumns()
{
    // The viewpoint has a single flag here, although the image parameters grid shows five values
    // for it. The captions otherwise match that grid's, so a renamed column has to be changed in
    // both.
    return {
        Flag("X 轴", 50, &TorxImage::optimizeY),         Flag("Y 轴", 50, &TorxImage::optimizeP),
        Flag("Z 轴", 50, &TorxImage::optimizeR),         Flag("视点", 70, &TorxImage::optimizeViewpoint),
        Flag("视角", 50, &TorxImage::optimizeV),         Flag("a", 50, &TorxImage::optimizeA),
        Flag("b", 50, &TorxImage::optimizeB),            Flag("c", 50, &TorxImage::optimizeC),
        Flag("水平位移", 50, &TorxImage::optimizeD),     Flag("垂直位移", 50, &TorxImage::optimizeE),
        Flag("水平修剪", 50, &TorxImage::optimizeG),     Flag("垂直修剪", 50, &TorxImage::optimizeT),
    };
}

std::vector<TorxGridColumn> IndividualParamsColumns()
{
    // The grids' standard width: the list gives these four captions no width of their own.
    constexpr int kWidth = 50;
    // These flags belong to groups of values, not to single ones: one flag stands for the whole
    // lens, shift, shear or crop.
    return {
        Flag("镜头", kWidth, &TorxImage::ownLens),
        Flag("位移", kWidth, &TorxImage::ownShift),
        Flag("修剪", kWidth, &TorxImage::ownShear),
        Flag("裁切", kWidth, &TorxImage::ownCrop),
    };
}

// Builds a grid column for whichever flag the caller names. The caption is already a wxString, so
// it goes to the first Flag overload and is not decoded again.
std::vector<TorxGridColumn> SingleCheckboxColumns(bool TorxImage::*flag, const wxString& caption)
{
    constexpr int kWidth = 50;
    return {Flag(caption, kWidth, flag)};
}

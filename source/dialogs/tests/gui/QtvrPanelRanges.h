// The number boxes of the QuickTime VR settings panel, in both dialogs that hold it, and the
// first values refused on either side of each box's range.
#pragma once

#include "NumberFieldRefusals.h"
#include "QTVRSettingsPanel.h"

inline std::vector<NumberFieldRange> QtvrPanelRanges()
{
    const std::string aboveZero = "值应该大于 0";
    return {
        // The movie's header holds the window's size in 16 bits, a face is an image of 16-bit sides.
        {kQtvrWindowWidthId, "", "0", aboveZero, "32768", "值应该不大于 32767"},
        {kQtvrWindowHeightId, "", "-5", aboveZero, "40000", "值应该不大于 32767"},
        {kQtvrFaceSizeId, "", "0", aboveZero, "65536", "值应该不大于 65535"},
        {kQtvrQualityId, "", "-1", "值应该不少于 0", "101", "值应该不大于 100"},
        {kQtvrInitialPanId, "", "-181", "值应该不少于 -180", "777", "值应该不大于 180"},
        {kQtvrInitialPanId + 1, "", "-180.5", "值应该不少于 -180", "500", "值应该不大于 180"},
        {kQtvrInitialPanId + 2, "", "-12345", "值应该不少于 -180", "181", "值应该不大于 180"},
        {kQtvrInitialTiltId, "", "-91", "值应该不少于 -90", "90.5", "值应该不大于 90"},
        {kQtvrInitialTiltId + 1, "", "-100", "值应该不少于 -90", "91", "值应该不大于 90"},
        {kQtvrInitialTiltId + 2, "", "-90.01", "值应该不少于 -90", "12345", "值应该不大于 90"},
        // A perspective view never reaches half a turn.
        {kQtvrInitialFovId, "", "0", aboveZero, "180", "值应该少于 180"},
        {kQtvrInitialFovId + 1, "", "-1", aboveZero, "360", "值应该少于 180"},
        {kQtvrMaximumFovId, "", "0", aboveZero, "180.5", "值应该少于 180"},
    };
}

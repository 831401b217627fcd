// The main window's links that a table row cannot describe: sliders with scales, callbacks,
// watched fields, radio values and the static exposure text.
#pragma once

#include "TbqodControlLinkList.h"

class TorxDataUnit;
class wxWindow;

// The preview exposure slider and its text.
constexpr int kPreviewExposureSliderId = 10437;
constexpr int kPreviewExposureTextId = 10438;

// Links L1 to L26, in order, over the data unit's project, each with the data unit's undo
// handler but the exposure text's. cropImage is the index of the image the crop page shows; it
// must outlive the links. A control that is missing or of another class gets no link.
void CreateHandLinks(TbqodControlLinkList& links, wxWindow& parent, TorxDataUnit& dataUnit, int& cropImage);

// The settings of links made from both lists: the links that keep showing their values while
// disabled, and the empty text for an unknown theoretical field of view.
void FinishLinkSettings(const TbqodControlLinkList& links);

// After an alignment: whether images were left without control points to the rest, and the
// question whether the user goes to add some now.
#pragma once

class TbqConfig;
class TorxProject;

// Two images or more, and no control point at all or more than one group of images joined by
// control points. Under the project's read lock.
bool HasUnconnectedImages(TorxProject& project);
// Asks unless the option "WarnAlignImagesMissingCPS" is off; true when the user goes to add
// points. A ticked "不再询问" with any other answer turns the option off; with Yes it stores
// nothing.
bool AskToAddControlPoints(TbqConfig& config);

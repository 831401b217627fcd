// A window's control links: built from a table of rows, found by control, deleted together.
#pragma once

#include "TbqodControlLink.h"

#include <vector>

class TbqLockableObservable;
class TbqUndoHandler;
class wxWindow;

using TbqodControlLinkList = std::vector<TbqodControlLink*>;

// One row of a link table: a control below the parent and the member it shows.
struct TbqodControlTableEntry
{
    int controlId;
    void* field;
    int fieldKind; // TbqodFieldKind
    double minimum = 0;
    bool hasMinimum = false;
    bool minimumInclusive = false;
    double maximum = 0;
    bool hasMaximum = false;
    bool maximumInclusive = false;
};

void AddControlLink(TbqodControlLinkList& list, TbqodControlLink* link);
TbqodControlLink* FindControlLink(const TbqodControlLinkList& list, const wxWindow* control);
TbqodControlLink* FindControlLinkById(const TbqodControlLinkList& list, int id);
// Shows again the links whose flag changed.
void SetCompactNumbers(TbqodControlLinkList& list, bool compact);
// Per row, the link that fits the control's class and the field's kind: a choice for an int,
// a text box for an int, double or string, a check box for a bool, a slider for an int or a
// double. A row whose control is missing or fits no link leaves no trace.
void CreateControlLinks(TbqodControlLinkList& list, const TbqodControlTableEntry* table, int count, wxWindow* parent,
                        TbqLockableObservable* object, TbqUndoHandler* undoHandler);
// A slider and a text box linked to one field (both found in the list): the slider moves in
// steps of step, and the box takes only the values the slider's range covers.
void PairSliderWithText(const TbqodControlLinkList& list, int sliderId, int textId, double step);
// Before the controls are destroyed: a link disconnects itself from its control.
void DeleteControlLinks(TbqodControlLinkList& list);

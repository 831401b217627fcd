// The windowed presenter with its message boxes answered from a queue and recorded, for the
// tests of what runs around them; choosers and the progress window stay real.
#pragma once

#include "TorxWindowedPresenter.h"

#include <wx/defs.h>

#include <deque>
#include <vector>

struct PresentedMessage
{
    wxString text;
    int iconStyle;
    std::vector<TbqMessageButton> buttons;
};

class AnsweringPresenter : public TorxWindowedPresenter
{
public:
    AnsweringPresenter() : m_Previous(SetMessagePresenter(this)) {}
    ~AnsweringPresenter() override { SetMessagePresenter(m_Previous); }

    int Present(const wxString& message, int iconStyle, bool, const std::vector<TbqMessageButton>& buttons) override
    {
        messages.push_back({message, iconStyle, buttons});
        if (answers.empty())
            return wxID_CANCEL;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }

    std::deque<int> answers;
    std::vector<PresentedMessage> messages;

private:
    TbqMessagePresenter* m_Previous;
};

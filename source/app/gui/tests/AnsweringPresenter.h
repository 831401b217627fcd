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

// The presenter Base with its message boxes answered from the queue, whenEmpty once it is used
// up, and recorded.
template <class Base>
class AnsweringPresenterOver : public Base
{
public:
    explicit AnsweringPresenterOver(int whenEmpty = wxID_CANCEL)
        : m_WhenEmpty(whenEmpty), m_Previous(SetMessagePresenter(this))
    {
    }
    ~AnsweringPresenterOver() override { SetMessagePresenter(m_Previous); }

    int Present(const wxString& message, int iconStyle, bool, const std::vector<TbqMessageButton>& buttons) override
    {
        messages.push_back({message, iconStyle, buttons});
        if (answers.empty())
            return m_WhenEmpty;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }

    std::deque<int> answers;
    std::vector<PresentedMessage> messages;

private:
    int m_WhenEmpty;
    TbqMessagePresenter* m_Previous;
};

class AnsweringPresenter : public AnsweringPresenterOver<TorxWindowedPresenter>
{
};

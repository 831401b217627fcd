// Recorders of what the data unit tells its windows and asks its user.
#pragma once

#include "TbqMessageBoxes.h"
#include "TorxCallbackList.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

// Every notification of the lists it listens to, as "name what", in order.
class CallbackRecorder
{
public:
    void Listen(TorxCallbackList& list, const std::string& name)
    {
        m_Sources.push_back({name, this});
        list.Add(Record, &m_Sources.back());
    }

    // Runs at each notification, before it is recorded.
    std::function<std::string()> describeState;
    std::vector<std::string> calls;

private:
    struct Source
    {
        std::string name;
        CallbackRecorder* owner;
    };

    static void Record(void* userData, int what)
    {
        const auto& source = *static_cast<Source*>(userData);
        CallbackRecorder& owner = *source.owner;
        std::string call = source.name + " " + std::to_string(what);
        if (owner.describeState)
            call += " " + owner.describeState();
        owner.calls.push_back(call);
    }

    // A deque keeps the addresses the lists hold.
    std::deque<Source> m_Sources;
};

// Answers each question with the next button id of its script (Cancel when the script is
// used up) and keeps what was asked; installed for its lifetime.
class ScriptedPresenter : public TbqMessagePresenter
{
public:
    explicit ScriptedPresenter(std::vector<int> answers = {}) : m_Answers(std::move(answers))
    {
        m_Previous = SetMessagePresenter(this);
    }
    ~ScriptedPresenter() override { SetMessagePresenter(m_Previous); }
    ScriptedPresenter(const ScriptedPresenter&) = delete;
    ScriptedPresenter& operator=(const ScriptedPresenter&) = delete;

    int Present(const wxString& message, int iconStyle, bool /*html*/,
                const std::vector<TbqMessageButton>& buttons) override
    {
        messages.push_back(message);
        icons.push_back(iconStyle);
        this->buttons = buttons;
        if (m_Next >= m_Answers.size())
            return wxID_CANCEL;
        return m_Answers[m_Next++];
    }

    std::vector<wxString> messages;
    std::vector<int> icons;
    std::vector<TbqMessageButton> buttons;

private:
    std::vector<int> m_Answers;
    std::size_t m_Next = 0;
    TbqMessagePresenter* m_Previous = nullptr;
};

// The typed option value of the configuration store: Int, Double, Bool or String.
#pragma once

#include <wx/string.h>

class TbqVariant
{
public:
    enum Kind
    {
        Int = 0,
        Double = 1,
        Bool = 2,
        String = 3
    };

    // An empty String.
    TbqVariant() = default;
    TbqVariant(int value) : m_Kind(Int), m_Integer(value) {}
    TbqVariant(double value) : m_Kind(Double), m_Number(value) {}
    TbqVariant(bool value) : m_Kind(Bool), m_Integer(value ? 1 : 0) {}
    TbqVariant(const wxString& text) : m_Text(text) {}
    // Spelled out so that a literal never turns into a Bool.
    TbqVariant(const char* text) : m_Text(text) {}
    TbqVariant(const wchar_t* text) : m_Text(text) {}

    int GetKind() const { return m_Kind; }

    // Int and Bool: the integer. Double: rounded in single precision, ties to even.
    // String: its leading base-10 integer (strtol rules, saturating to 32 bits), 0 without one.
    int AsInt() const;
    // String: its leading number with '.' or the locale's separator as decimal point,
    // read in the C locale; 0 without one. Nothing is ever thrown.
    double AsDouble() const;
    bool AsBool() const { return AsInt() != 0; }
    // Int and Bool as "%d", Double as DoubleToString, String unchanged.
    wxString ToString() const;

    // Negative, 0 or positive comparing this with other read as kind: Double by AsDouble
    // (NaN equals everything), String by ToString in UTF-16 code-unit order, others by AsInt.
    int Compare(const TbqVariant& other, int kind) const;
    bool IsEqual(const TbqVariant& other, int kind) const { return Compare(other, kind) == 0; }

private:
    int m_Kind = String;
    double m_Number = 0;
    int m_Integer = 0;
    wxString m_Text;
};

// Orders texts by their UTF-16 code units, as every key and text comparison of the
// configuration does (characters beyond U+FFFF sort between U+D7FF and U+E000).
int CompareUtf16(const wxString& first, const wxString& second);

struct TbqUtf16Less
{
    bool operator()(const wxString& first, const wxString& second) const { return CompareUtf16(first, second) < 0; }
};

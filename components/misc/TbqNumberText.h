// Numbers to text and back with '.' as decimal point in every locale: the number
// format of every text file the system writes.
#pragma once

#include <wx/string.h>

#include <set>
#include <vector>

// "%.16g" with '.' whatever the locale.
wxString DoubleToString(double value);
// The current C locale's decimal separator ('.' when it cannot be found).
wxChar GetDecimalSeparator();
wxString UIntToString(unsigned value);
// "%d".
wxString IntToString(int value);
wxString BoolToString(bool flag);
wxString DoubleListToString(const std::vector<double>& values);

// Each throws TvkException naming the text passed in when it is not a whole valid number
// ("缺少数值" when it is blank). StringToDouble takes finite numbers only: "nan" and "inf"
// are refused as the texts they are.
int StringToInt(const wxString& text);
bool StringToBool(const wxString& text);
double StringToDouble(const wxString& text);
// StringToDouble's failure for the text: its message, and the message thrown.
wxString InvalidDoubleText(const wxString& text);
[[noreturn]] void ThrowInvalidDouble(const wxString& text);
// Blank-separated lists; on an invalid token the container holds the values before it.
void StringToIntSet(const wxString& text, std::set<int>& values);
void StringToDoubleList(const wxString& text, std::vector<double>& values);
// "%.<precision>g" with '.' whatever the locale.
wxString FormatGeneral(double value, int precision);

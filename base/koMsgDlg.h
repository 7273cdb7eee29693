#pragma once

#include <cstdint>
#include <initializer_list>

// Message kinds, buttons and modal results of the message dialog. The numbers cross module boundaries and
// are those of the classic message dialog; they are not Qt's.

enum TkoMsgDlgType : int32_t {
    mtWarning = 0,
    mtError = 1,
    mtInformation = 2,
    mtConfirmation = 3,
    mtCustom = 4
};

// Bit positions in a TkoMsgDlgButtons set.
enum TkoMsgDlgBtn : int32_t {
    mbYes = 0,
    mbNo = 1,
    mbOK = 2,
    mbCancel = 3,
    mbAbort = 4,
    mbRetry = 5,
    mbIgnore = 6,
    mbAll = 7,
    mbNoToAll = 8,
    mbYesToAll = 9,
    mbHelp = 10 // has no button in the dialog
};

// The modal result: the code of the button that closed the dialog (16-bit).
enum TkoModalResult : int16_t {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
    mrNoToAll = 9,
    mrYesToAll = 10
};

// A set of message-dialog buttons: bit n stands for the TkoMsgDlgBtn of value n.
class TkoMsgDlgButtons
{
public:
    constexpr TkoMsgDlgButtons() = default;
    constexpr TkoMsgDlgButtons(std::initializer_list<TkoMsgDlgBtn> aButtons)
    {
        for (TkoMsgDlgBtn button : aButtons)
            m_bits |= uint16_t(1u << button);
    }
    static constexpr TkoMsgDlgButtons FromBits(uint16_t aBits)
    {
        TkoMsgDlgButtons set;
        set.m_bits = aBits;
        return set;
    }

    constexpr bool Contains(TkoMsgDlgBtn aButton) const { return (m_bits >> aButton) & 1u; }
    constexpr bool IsEmpty() const { return m_bits == 0; }
    constexpr uint16_t Bits() const { return m_bits; }
    constexpr bool operator==(const TkoMsgDlgButtons &) const = default;

private:
    uint16_t m_bits = 0;
};

inline constexpr TkoMsgDlgButtons mbYesNo{mbYes, mbNo};
inline constexpr TkoMsgDlgButtons mbYesNoCancel{mbYes, mbNo, mbCancel};
inline constexpr TkoMsgDlgButtons mbOKCancel{mbOK, mbCancel};

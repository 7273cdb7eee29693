/*
 * Message templates of the dataset layer. The code turns each one into a QString with
 * QString::fromUtf8 before filling it, so the texts must stay valid UTF-8 and keep their numbered
 * placeholders.
 */
#pragma once

// Czech messages of the dataset layer. Arguments are filled with QString::arg.

inline constexpr const char _STR_FieldNotFound[] = "Pole '%1' nebylo nalezeno.";
// %1 takes the field name; CheckRequired raises this for a required field left NULL.
inline constexpr const char _STR_FieldRequired[] = "Pole '%1' musí mít hodnotu.";
inline constexpr const char _STR_FieldReadOnly[] = "Pole '%1' nelze měnit.";
// Two placeholders, filled in order: %1 is the rejected value, %2 the field name.
inline constexpr const char _STR_InvalidValue[] = "'%1' není platná hodnota pole '%2'.";
inline constexpr const char _STR_ValueOutOfRange[] = "Hodnota %1 je mimo rozsah pole '%2'.";
// The dataset-state messages take Name() as %1, which falls back to objectName() when no name was
// set.
inline constexpr const char _STR_NotEditing[] = "Datová sada '%1' není v režimu úprav ani vkládání.";
inline constexpr const char _STR_DataSetClosed[] = "S uzavřenou datovou sadou '%1' nelze pracovat.";
inline constexpr const char _STR_DataSetOpen[] = "Operaci nelze provést s otevřenou datovou sadou '%1'.";
inline constexpr const char _STR_DataSetReadOnly[] = "Datovou sadu '%1' nelze měnit, je otevřena jen pro čtení.";
inline constexpr const char _STR_DataSetEmpty[] = "Datová sada '%1' je prázdná.";
// %1 is the index name and %2 the dataset name.
inline constexpr const char _STR_IndexNotFound[] = "Index '%1' datové sady '%2' nebyl nalezen.";
inline constexpr const char _STR_NoIndexForMaster[] = "Datová sada '%1' nemá index pro propojení s nadřízenou datovou sadou.";
inline constexpr const char _STR_CircularLink[] = "Datová sada '%1' nemůže být sama sobě nadřízená.";
inline constexpr const char _STR_NoFieldDefs[] = "Datová sada '%1' nemá definována žádná pole.";
inline constexpr const char _STR_BadFilter[] = "Chybný filtr \"%1\": %2";
inline constexpr const char _STR_FilterUnexpectedEnd[] = "neočekávaný konec výrazu";
// Two placeholders: the text found, then its position.
inline constexpr const char _STR_FilterUnexpectedToken[] = "neočekávaný text '%1' na pozici %2";
inline constexpr const char _STR_FilterUnclosedString[] = "neukončený řetězec na pozici %1";
inline constexpr const char _STR_FilterUnknownField[] = "neznámé pole '%1'";
inline constexpr const char _STR_FilterBadValue[] = "hodnotu '%1' nelze porovnat s polem '%2'";
inline constexpr const char _STR_FilterBlobField[] = "pole '%1' nelze ve filtru použít";
inline constexpr const char _STR_FilterNoField[] = "porovnání musí obsahovat pole";

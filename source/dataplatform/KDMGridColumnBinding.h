// The columns of grid settings bound to the fields of the tables a grid shows: where
// each reads its value and fallbacks, whether it can be edited, how it is shown and its
// data type code. Binding checks every field name the settings use.
#pragma once

#include <QStringList>
#include <string>
#include <vector>

#include "KDMGridSettings.h"
#include "KDMInterface.h"

inline const QString KDMTrueText = QStringLiteral("是");
inline const QString KDMFalseText = QStringLiteral("否");

// A field of the row's own record, by its index in Square and in ChildSquare (-1 where
// that table lacks it), or of the project record.
struct TKDMFieldBinding {
    bool FromProject = false;
    int SquareField = -1;
    int ChildField = -1;
    int ProjectField = -1;
};

struct TKDMBoundColumn {
    TKDMGridColumn Def;
    TKDMFieldBinding Field;
    std::vector<TKDMFieldBinding> Fallbacks;
    const TKDMFieldInfo* Info = nullptr;  // of Square, or of Project; owned by the table
    bool ReadOnly = false;                // by the settings, or computed
    bool IsList = false;                  // an integer shown as one of Items
    bool IsBoolean = false;               // shown and edited as "是"/"否"
    int TypeCode = 0;                     // TKDMDataTypeCode
    QStringList Items;                    // the choices of a list or boolean
    Qt::Alignment Align;
};

struct TKDMColumnLayout {
    std::vector<TKDMBoundColumn> Columns;
    // Project fields that what the columns show depends on, in lower case.
    std::vector<std::string> ProjectFieldsUsed;
    int FilterField = -1;  // the total row's filter in Square
};

// Raises EKDMException naming the settings file and line for a field the tables lack,
// or a total filter that is not a boolean field of Square.
TKDMColumnLayout BindGridColumns(const TKDMGridSettings& settings, IKDMTable& squares,
                                 IKDMTable& children, IKDMTable* project);

// Field descriptions for the small schemas the engine tests make.
#pragma once

#include <string>

#include "KDMInterface.h"

// Builds a plain stored field whose caption is its name. Members not set here keep the defaults of
// TKDMFieldInfo.
inline TKDMFieldInfo Field(const std::string& name, TKDMDataType type,
                           const std::string& defaultValue = "")
{
    TKDMFieldInfo f;
    f.Name = name;
    f.Caption = name;
    f.DataType = type;
    f.DefaultValue = defaultValue;
    return f;
}

// Builds a computed field of kind fkExpr from its formula text, with no default value.
inline TKDMFieldInfo Formula(const std::string& name, TKDMDataType type, const std::string& formula)
{
    TKDMFieldInfo f = Field(name, type);
    f.Kind = fkExpr;
    f.Formula = formula;
    return f;
}

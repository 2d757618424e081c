// Finding sources and parameters by name.
#include <gtest/gtest.h>

#include "FakeDataSource.h"
#include "LVXDataStore.h"
#include "LVXParameters.h"

namespace {

// Source lookup accepts either the alias or the source's own name, ignoring case. The second
// source is registered under alias Sub as a detail of Square, linking ID to PID.
TEST(LVXDataStore, FindsSourcesByAliasOrNameRegardlessOfCase)
{
    TLVXPtr<TFakeDataSource> square(
        new TFakeDataSource("Square", {{"ID", ldtInteger, "编号", {}}}));
    TLVXPtr<TFakeDataSource> child(
        new TFakeDataSource("ChildSquare", {{"ID", ldtInteger, "编号", {}}}));
    TLVXPtr<TLVXDataStore> store(new TLVXDataStore);
    store->AddDataSource(square.Get(), "", "", "", "");
    store->AddDataSource(child.Get(), "Sub", "Square", "ID", "PID");
    EXPECT_EQ(store->DataSourceCount(), 2);
    EXPECT_EQ(store->DataSourceByName("sQuArE").Get(), square.Get());
    EXPECT_EQ(store->DataSourceByName("SUB").Get(), child.Get());
    EXPECT_EQ(store->DataSourceByName("childsquare").Get(), child.Get());
    EXPECT_FALSE(store->DataSourceByName("Project"));
    // Indices outside 0..Count-1, here 2 and -1, give an empty pointer. Adding a null source
    // throws.
    EXPECT_EQ(store->DataSourceAt(1).Get(), child.Get());
    EXPECT_FALSE(store->DataSourceAt(2));
    EXPECT_FALSE(store->DataSourceAt(-1));
    EXPECT_EQ(store->Entries()[1].DetailField, "PID");
    EXPECT_THROW(store->AddDataSource(nullptr, "", "", "", ""), ELVXEngine);
}

// Setting a name that differs only in case replaces the value, so the count stays at 2. An unknown
// name reads as an empty string.
TEST(LVXParameters, NamesIgnoreCaseAndValuesAreReplaced)
{
    TLVXPtr<TLVXParameters> parameters(new TLVXParameters);
    EXPECT_EQ(parameters->Count(), 0);
    EXPECT_EQ(parameters->Value("x"), "");
    parameters->SetValue("Checker", "张工");
    parameters->SetValue("CHECKER", "李工");
    parameters->SetValue("Date", "2024");
    EXPECT_EQ(parameters->Count(), 2);
    EXPECT_EQ(parameters->Value("checker"), "李工");
    EXPECT_TRUE(parameters->Contains("date"));
    EXPECT_FALSE(parameters->Contains("other"));
}

}  // namespace

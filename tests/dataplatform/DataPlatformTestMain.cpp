// The grid tests need one application object; a model inconsistency that the model
// tester reports as a warning fails the test that caused it.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstring>

namespace {

QtMessageHandler PreviousHandler = nullptr;

void FailOnModelWarning(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg && context.category &&
        std::strcmp(context.category, "qt.modeltest") == 0) {
        ADD_FAILURE() << "model tester: " << message.toStdString();
    }
    if (PreviousHandler)
        PreviousHandler(type, context, message);
}

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests at build time has no display, and these widgets need none.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    PreviousHandler = qInstallMessageHandler(FailOnModelWarning);
    return RUN_ALL_TESTS();
}

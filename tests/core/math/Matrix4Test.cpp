/*
 * Checks matrix4 against Qt's QMatrix4x4 for products, rotations, projections and look-at, and
 * against hand-worked values elsewhere. Both classes store sixteen floats column by column, which
 * lets the helper compare them index by index. Degenerate projections are expected to come out all
 * zero, the same state as a new matrix.
 */
#include "core/math/Matrix4.h"
#include "tests/core/math/MathTestUtil.h"

#include <QMatrix4x4>
#include <QQuaternion>

namespace {

void expectMatrixNear(const matrix4 &actual, const QMatrix4x4 &expected, float tolerance = 1e-5f)
{
    // The index is column * 4 + row on both sides, so a failing index of 13 means row 1 of column
    // 3.
    for (int i = 0; i < 16; i++) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(actual[i], expected.constData()[i], tolerance);
    }
}

void expectZero(const matrix4 &m)
{
    // The comparison is exact, though a negative zero passes as well.
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(m[i], 0.0f) << i;
}

} // namespace

TEST(Matrix4, DefaultIsZeroAndIdentityIsDiagonal)
{
    matrix4 m;
    // A new matrix4 is zero, unlike a new QMatrix4x4, which is the identity. It has to be given a
    // value before it can map anything.
    expectZero(m);
    m.setIdentity();
    expectMatrixNear(m, QMatrix4x4());
    m.clear();
    expectZero(m);
}

TEST(Matrix4, LayoutIsColumnMajor)
{
    matrix4 m = matrix4::translate(1, 2, 3);
    EXPECT_EQ(m[12], 1.0f);
    EXPECT_EQ(m[13], 2.0f);
    EXPECT_EQ(m[14], 3.0f);
    expectNear(m.columns()[3], vec4(1, 2, 3, 1));
    expectNear(m.map(vec3(0, 0, 0)), vec3(1, 2, 3));
    // Transposing moves the translation from 12, 13, 14 to 3, 7, 11, and index 12 receives the 0
    // that was at 3.
    m.transpose();
    EXPECT_EQ(m[3], 1.0f);
    EXPECT_EQ(m[7], 2.0f);
    EXPECT_EQ(m[11], 3.0f);
    EXPECT_EQ(m[12], 0.0f);
}

TEST(Matrix4, ProductAppliesRightOperandFirst)
{
    matrix4 m = matrix4::translate(vec3(10, 0, 0)) * matrix4::scale(2, 3, 4);
    // Scaling first gives (2, 3, 4), then the move gives (12, 3, 4). The other order would give
    // (22, 3, 4).
    expectNear(m.map(vec3(1, 1, 1)), vec3(12, 3, 4));
    QMatrix4x4 q;
    q.translate(10, 0, 0);
    q.scale(2, 3, 4);
    expectMatrixNear(m, q);
}

TEST(Matrix4, MapDividesByFourthRow)
{
    matrix4 m;
    m.setIdentity();
    // Index 15 makes w = 2 for every mapped point, so the result is halved.
    m[15] = 2.0f;
    expectNear(m.map(vec3(2, 4, 6)), vec3(1, 2, 3));
}

TEST(Matrix4, QtRoundTrip)
{
    matrix4 m;
    // Sixteen different values make any swapped row and column show up.
    for (int i = 0; i < 16; i++)
        m[i] = float(i + 1);
    QMatrix4x4 q = m.toQMatrix();
    EXPECT_EQ(q(1, 0), 2.0f); // row 1, column 0 is index 1
    EXPECT_EQ(q(0, 1), 5.0f);
    // A general matrix: Qt must not treat it as identity or affine in its own products.
    expectMatrixNear(matrix4(q * q), q * q);
    expectMatrixNear(matrix4(q), q);
}

TEST(Matrix4, RotateMatchesQtForUnitAxes)
{
    struct Case
    {
        // Angles are in degrees. The axis (0.6, 0.8, 0) has length 1, so Qt's own normalising does
        // not change it.
        float angle, x, y, z;
    } cases[] = {{90, 0, 0, 1}, {30, 1, 0, 0}, {-45, 0, 1, 0}, {120, 0.6f, 0.8f, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.angle);
        QMatrix4x4 q;
        q.rotate(c.angle, c.x, c.y, c.z);
        expectMatrixNear(matrix4::rotate(c.angle, c.x, c.y, c.z), q);
    }
    expectNear(matrix4::rotate(90, 0, 0, 1).map(vec3(1, 0, 0)), vec3(0, 1, 0));
    // A quaternion keeps its scalar part last, so (0, 0, 0, 1) is no rotation.
    expectMatrixNear(matrix4::rotate(vec4(0, 0, 0, 1)), QMatrix4x4());
}

TEST(Matrix4, RotateDoesNotNormaliseTheAxis)
{
    // Angle 0 leaves c = 1, s = 0, h = 0: identity whatever the axis length.
    expectMatrixNear(matrix4::rotate(0, 0, 0, 5), QMatrix4x4());
    // Angle 180 about (0, 0, 2): element 10 = c + h·z² = -1 + 2·4 = 7.
    EXPECT_NEAR(matrix4::rotate(180, 0, 0, 2)[10], 7.0f, 1e-5f);
}

TEST(Matrix4, RotateByQuaternionMatchesRotatedVec)
{
    vec4 q = vec4::quatFromEuler(vec3(20, 40, 60));
    vec3 v(1, 2, 3);
    expectNear(matrix4::rotate(q).map(v), q.rotatedVec(v));
}

TEST(Matrix4, DegenerateProjectionsAreZero)
{
    // Each case would make the formula divide by zero: no aspect, no depth, no opening angle, then
    // no width, height or depth for ortho.
    expectZero(matrix4::perspective(45, 0, 1, 10));
    expectZero(matrix4::perspective(45, 1, 5, 5));
    expectZero(matrix4::perspective(0, 1, 1, 10));
    expectZero(matrix4::ortho(1, 1, 0, 1, 0, 1));
    expectZero(matrix4::ortho(0, 1, 2, 2, 0, 1));
    expectZero(matrix4::ortho(0, 1, 0, 1, 3, 3));
}

TEST(Matrix4, ProjectionsMatchQt)
{
    QMatrix4x4 p;
    p.perspective(60, 1.5f, 0.5f, 200);
    expectMatrixNear(matrix4::perspective(60, 1.5f, 0.5f, 200), p);
    QMatrix4x4 o;
    // Bounds that are off centre, with midpoints x = 2 and y = 1, make the translation entries
    // non-zero and so checked too.
    o.ortho(-2, 6, -1, 3, 0.5f, 50);
    expectMatrixNear(matrix4::ortho(-2, 6, -1, 3, 0.5f, 50), o);
}

TEST(Matrix4, LookAtMatchesQtAndMapsEyeToOrigin)
{
    // Up is not perpendicular to the view direction (-4, -2, -5), so lookAt has to derive a
    // perpendicular up of its own.
    vec3 eye(3, 4, 5), center(-1, 2, 0), up(0, 0, 1);
    QMatrix4x4 q;
    q.lookAt(QVector3D(3, 4, 5), QVector3D(-1, 2, 0), QVector3D(0, 0, 1));
    matrix4 m = matrix4::lookAt(eye, center, up);
    expectMatrixNear(m, q);
    expectNear(m.map(eye), vec3(0, 0, 0));
    // The view direction becomes -Z.
    vec3 ahead = m.map(center);
    EXPECT_NEAR(ahead.x, 0.0f, 1e-5f);
    EXPECT_NEAR(ahead.y, 0.0f, 1e-5f);
    EXPECT_LT(ahead.z, 0.0f);
}

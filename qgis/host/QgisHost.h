#pragma once

// The host object model over QGIS core: the roles of platform/host implemented over a
// QgsProject, either the live QgsProject::instance() of QGIS Desktop or a project that a
// test or benchmark loads itself. Every QGIS failure reaches the caller as HostError.

#include <memory>
#include <string>

#include "platform/host/Host.h"

class QgsProject;

namespace qv::host {

struct QgisProjectHandle;

class QgisApplication : public Application {
public:
    // Over a project that someone else owns and keeps alive (QGIS Desktop's instance).
    explicit QgisApplication(QgsProject* project);
    // Over a project that this application owns from now on.
    explicit QgisApplication(std::unique_ptr<QgsProject> project);
    ~QgisApplication() override;

    // The live project of the running QGIS.
    static std::shared_ptr<QgisApplication> live();
    // Reads a project file (.qgs or .qgz) into a project of its own; throws HostError when
    // the file cannot be read. Layers whose data is missing stay in it as invalid layers.
    static std::shared_ptr<QgisApplication> load(const std::string& path);

    std::shared_ptr<Document> document() override;
    QgsProject* project() const;

private:
    std::shared_ptr<QgisProjectHandle> handle_;
};

}  // namespace qv::host
